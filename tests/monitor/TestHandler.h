#pragma once
// Handlers built without the DLL, over a fake seam, as GetPortHandler builds and opens them.

#include "HandlerFactory.h"
#include "PortContext.h"
#include "TPortHandlerClass.h"

#include "FakeSystem.h"

#include <memory>
#include <type_traits>

// A port record as pfnOpenPortEx leaves it, for handlers built without the DLL.
struct TTestPortContext : TPortContext {
  TTestPortContext() : TPortContext{} {
    m_dwTag = PORT_CONTEXT_TAG;
    m_nCurrentHandler = -1;
    InitializeCriticalSection(&m_csContext);
  }
  ~TTestPortContext() {
    for (DWORD i = 0; i < m_dwHandlerCount; ++i) delete m_apHandlers[i];
    DeleteCriticalSection(&m_csContext);
  }
};

// A handler of the given language id over a fake seam, opened as GetPortHandler opens it.
// THandler is built with the factory's three arguments; by default the factory picks the class.
template <class THandler = TPortHandlerClassCommon>
struct TTestHandler {
  TTestPortContext context;
  CFakeSystem* pSystem = new CFakeSystem;
  std::unique_ptr<THandler> pHandler;

  explicit TTestHandler(DWORD dwBiDirType, LPCWSTR pPortName = L"USB001") {
    if constexpr (std::is_abstract_v<THandler>)
      pHandler.reset(CreatePortHandler(&context, dwBiDirType, pSystem));
    else
      pHandler = std::make_unique<THandler>(&context.m_dwPortState, pSystem, &context);
    pHandler->OpenPort(pPortName, L"Label Printer", &context.m_PortMonitor, 0, nullptr, &context.m_csContext,
                       nullptr);
  }
};

