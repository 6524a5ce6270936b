#include "HandlerFactory.h"

#include "PortContext.h"
#include "TVornPrinterHandlerClass.h"
#include "framed/intercom5/TIntercom5PrinterHandlerClass.h"
#include "framed/slcs/TSLCSPrinterHandlerClass.h"
#include "framed/zebra/TZebraPrinterHandlerClass.h"

#include <map>

namespace {

using PFN_CreateHandler = TPortHandlerClassCommon* (*)(TPortContext*, CSystem*);

template <class THandler>
TPortHandlerClassCommon* Create(TPortContext* pContext, CSystem* pSystem) {
  return new THandler(&pContext->m_dwPortState, pSystem, pContext);
}

// The handler class of each language id that has a family of its own; every other id gets the
// generic handler, which passes the job on and never asks the printer.
const std::map<DWORD, PFN_CreateHandler> g_mapHandlerClasses = {
    {13, Create<TZebraPrinterHandlerClass>},
    {15, Create<TZebraPrinterHandlerClass>},
    {22, Create<TZebraPrinterHandlerClass>},
    {25, Create<TZebraPrinterHandlerClass>},
    {46, Create<TZebraPrinterHandlerClass>},
    {47, Create<TZebraPrinterHandlerClass>},
    {48, Create<TZebraPrinterHandlerClass>},
    {58, Create<TOpenDatePrinterHandlerClass>},
    {70, Create<TIntercom5PrinterHandlerClass>},
    {75, Create<TIntercom5PrinterHandlerClass>},
    {76, Create<TIntercom5PrinterHandlerClass>},
    {78, Create<TZebraPrinterHandlerClass>},
    {99, Create<TSLCSPrinterHandlerClass>},
};

}  // namespace

TPortHandlerClassCommon* CreatePortHandler(TPortContext* pContext, DWORD dwBiDirType, CSystem* pSystem) {
  auto entry = g_mapHandlerClasses.find(dwBiDirType);
  PFN_CreateHandler pfnCreate = entry != g_mapHandlerClasses.end() ? entry->second : Create<TVornPrinterHandlerClass>;
  return pfnCreate(pContext, pSystem);
}
