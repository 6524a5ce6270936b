#include "PortContext.h"

#include "HandlerFactory.h"
#include "Locks.h"
#include "System.h"
#include "TPortHandlerClass.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

static_assert(alignof(DWORD) >= std::atomic_ref<DWORD>::required_alignment);
static_assert(offsetof(TPortContext, m_dwPortState) % std::atomic_ref<DWORD>::required_alignment == 0);

namespace {
// How often a claim looks whether a claim nested in it has ended.
constexpr DWORD NESTED_CLAIM_PAUSE_MS = 10;
}  // namespace

DWORD StateForApplication(DWORD dwState) { return dwState == ENDDOC || dwState == OPENDOC ? INDOC : dwState; }

void CPortClaim::SetHeld(bool bHeld) {
  if (bHeld == m_bHeld) return;
  m_bHeld = bHeld;
  if (m_pHolds) *m_pHolds += bHeld ? 1 : -1;
}

bool CPortClaim::Take(DWORD dwFrom, DWORD dwTo) {
  if (m_bHeld) return false;
  DWORD dwExpected = dwFrom;
  if (!std::atomic_ref<DWORD>(m_dwPortState).compare_exchange_strong(dwExpected, dwTo)) return false;
  m_dwFound = dwFrom;
  m_dwHeld = dwTo;
  SetHeld(true);
  return true;
}

bool CPortClaim::TakeOver(CPortClaim& holder, DWORD dwTo) {
  if (m_bHeld || !holder.m_bHeld || &holder.m_dwPortState != &m_dwPortState) return false;
  DWORD dwExpected = holder.m_dwHeld;
  if (!std::atomic_ref<DWORD>(m_dwPortState).compare_exchange_strong(dwExpected, dwTo)) return false;
  holder.SetHeld(false);
  m_dwFound = holder.m_dwFound;
  m_dwHeld = dwTo;
  SetHeld(true);
  return true;
}

bool CPortClaim::SwapHeld(DWORD dwTo) {
  for (;;) {
    DWORD dwExpected = m_dwHeld;
    if (std::atomic_ref<DWORD>(m_dwPortState).compare_exchange_strong(dwExpected, dwTo)) return true;
    // Only a direct exchange runs inside a document, and it gives the document back when it ends.
    if (m_dwHeld != INDOC || dwExpected != PASSTHROUGH) return false;
    m_system.Sleep(NESTED_CLAIM_PAUSE_MS);
  }
}

bool CPortClaim::MoveTo(DWORD dwTo) {
  if (!m_bHeld) return false;
  if (!SwapHeld(dwTo)) {
    SetHeld(false);  // no longer this claim's: another caller holds the port
    return false;
  }
  m_dwHeld = dwTo;
  return true;
}

void CPortClaim::Release() {
  if (!m_bHeld) return;
  SwapHeld(m_dwFound);
  SetHeld(false);
}

DWORD CPortClaim::Read(DWORD& dwPortState) { return std::atomic_ref<DWORD>(dwPortState).load(); }

bool CPortShared::IsJobsTurn(DWORD dwNow) const {
  if (IsJobStarting()) return true;
  const uint64_t qwRefused = m_qwRefused;
  return qwRefused != 0 && dwNow - static_cast<DWORD>(qwRefused) < JOB_TURN_MS;
}

// The shared part of each record, found by the record's address. Its lock is taken for the look-up
// alone, with any other lock held or none, and no lock is taken under it.
static std::map<const TPortContext*, std::weak_ptr<CPortShared>> g_mapSharedParts;
static std::mutex g_mtxSharedParts;

std::shared_ptr<CPortShared> SharedPartOf(const TPortContext* pContext) {
  std::lock_guard<std::mutex> lock(g_mtxSharedParts);
  std::weak_ptr<CPortShared>& part = g_mapSharedParts[pContext];
  std::shared_ptr<CPortShared> pShared = part.lock();
  if (!pShared) part = pShared = std::make_shared<CPortShared>();
  return pShared;
}

static void ForgetSharedPart(const TPortContext* pContext) {
  std::lock_guard<std::mutex> lock(g_mtxSharedParts);
  g_mapSharedParts.erase(pContext);
}

// Every record from pfnOpenPortEx to pfnClosePort, so that a stale handle is never freed twice and
// the library can free what the spooler left open when it unloads.
static std::set<TPortContext*> g_setPortContexts;
static std::mutex g_mtxPortContexts;

TPortContext* GetPortContext(HANDLE hPort) {
  auto* pContext = static_cast<TPortContext*>(hPort);
  if (!pContext || pContext->m_dwTag != PORT_CONTEXT_TAG) return nullptr;
  return pContext;
}

static void CopyName(WCHAR (&wszTarget)[PORT_NAME_LENGTH], LPCWSTR pSource) {
  if (pSource) lstrcpynW(wszTarget, pSource, PORT_NAME_LENGTH);
}

// Deletes the record's handlers, its lock and the record itself.
static void FreePortContext(TPortContext* pContext) {
  for (DWORD i = 0; i < pContext->m_dwHandlerCount && i < MAX_PORT_HANDLERS; ++i) {
    delete pContext->m_apHandlers[i];
    pContext->m_apHandlers[i] = nullptr;
  }
  ForgetSharedPart(pContext);
  DeleteCriticalSection(&pContext->m_csContext);
  GlobalFree(pContext);
}

BOOL OpenPortContext(HANDLE hMonitorPort, LPCWSTR pPortName, LPCWSTR pPrinterName, PHANDLE phPort,
                     const MONITOR2* pLowerMonitor) {
  SetLastError(0);
  if (!pLowerMonitor || !pLowerMonitor->pfnOpenPort || !pLowerMonitor->pfnStartDocPort ||
      !pLowerMonitor->pfnWritePort || !pLowerMonitor->pfnReadPort || !pLowerMonitor->pfnClosePort) {
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return FALSE;
  }
  auto* pContext = static_cast<TPortContext*>(GlobalAlloc(GMEM_FIXED, sizeof(TPortContext)));
  if (!pContext) {
    *phPort = nullptr;
    return FALSE;
  }
  ZeroMemory(pContext, sizeof(TPortContext));
  pContext->m_dwTag = PORT_CONTEXT_TAG;
  pContext->m_dwSize = PORT_CONTEXT_SIZE;
  pContext->m_nCurrentHandler = -1;
  CopyName(pContext->m_wszPortName, pPortName);
  CopyName(pContext->m_wszPrinterName, pPrinterName);
  CopyMemory(&pContext->m_PortMonitor, pLowerMonitor, sizeof(TPortMonitorTable));
  InitializeCriticalSection(&pContext->m_csContext);
  pContext->m_hMonitorPort = hMonitorPort;

  BOOL bOpened = pContext->m_PortMonitor.pfnOpenPort(hMonitorPort, const_cast<LPWSTR>(pPortName),
                                                      &pContext->m_hPort);
  if (!bOpened) {
    DWORD dwError = GetLastError();  // the lower monitor's code is what the spooler must see
    DeleteCriticalSection(&pContext->m_csContext);
    GlobalFree(pContext);
    *phPort = nullptr;
    SetLastError(dwError);
    return FALSE;
  }
  *phPort = pContext;
  std::lock_guard<std::mutex> lock(g_mtxPortContexts);
  g_setPortContexts.insert(pContext);
  return bOpened;
}

void ClosePortContext(TPortContext* pContext) {
  const TPortMonitorTable& lower = pContext->m_PortMonitor;
  if (pContext->m_dwOpenDocuments != 0) {
    --pContext->m_dwOpenDocuments;
    if (lower.pfnEndDocPort) lower.pfnEndDocPort(pContext->m_hPort);
  }
  if (lower.pfnClosePort) lower.pfnClosePort(pContext->m_hPort);

  std::lock_guard<std::mutex> lock(g_mtxPortContexts);
  if (g_setPortContexts.erase(pContext) != 0) FreePortContext(pContext);
}

void FreeAllPortContexts() {
  std::lock_guard<std::mutex> lock(g_mtxPortContexts);
  for (TPortContext* pContext : g_setPortContexts) FreePortContext(pContext);
}

// The current and the previous handler's places change in one atomic step each, never under the
// record's lock: a status query holds that lock for its whole run, and a job's calls must not wait
// for it. A handler in the table stays there until the record is freed.
static std::atomic_ref<SHORT> CurrentIndex(TPortContext* pContext) {
  return std::atomic_ref<SHORT>(pContext->m_nCurrentHandler);
}

TPortHandlerClassCommon* GetCurrentHandler(TPortContext* pContext) {
  const SHORT nCurrent = CurrentIndex(pContext).load();
  if (nCurrent < 0 || static_cast<DWORD>(nCurrent) >= std::atomic_ref<DWORD>(pContext->m_dwHandlerCount).load())
    return nullptr;
  return pContext->m_apHandlers[nCurrent];
}

// The table's places below its count are written before the count grows and never change.
static SHORT IndexOfHandler(TPortContext* pContext, const TPortHandlerClassCommon* pHandler) {
  const DWORD dwCount = std::atomic_ref<DWORD>(pContext->m_dwHandlerCount).load();
  for (DWORD i = 0; i < dwCount; ++i)
    if (pContext->m_apHandlers[i] == pHandler) return static_cast<SHORT>(i);
  return -1;
}

void MakeCurrentHandler(TPortContext* pContext, TPortHandlerClassCommon* pHandler) {
  CurrentIndex(pContext).store(IndexOfHandler(pContext, pHandler));
}

void EndCurrentHandler(TPortContext* pContext, TPortHandlerClassCommon* pHandler) {
  SHORT nIndex = IndexOfHandler(pContext, pHandler);
  std::atomic_ref<SHORT>(pContext->m_nPreviousHandler).store(nIndex);
  CurrentIndex(pContext).compare_exchange_strong(nIndex, -1);
}

TPortHandlerClassCommon* GetPortHandler(TPortContext* pContext, DWORD dwBiDirType, bool bMakeCurrent) {
  if (!pContext) return nullptr;
  if (dwBiDirType == CURRENT_HANDLER_ID) return GetCurrentHandler(pContext);
  CCriticalSectionLock lock(pContext->m_csContext);

  for (DWORD i = 0; i < pContext->m_dwHandlerCount; ++i) {
    TPortHandlerClassCommon* pHandler = pContext->m_apHandlers[i];
    if (pHandler && pHandler->GetId() == dwBiDirType) {
      if (bMakeCurrent) CurrentIndex(pContext).store(static_cast<SHORT>(i));
      return pHandler;
    }
  }
  if (pContext->m_dwHandlerCount >= MAX_PORT_HANDLERS) return nullptr;

  auto pSystem = std::make_unique<CSystemWorking>(&pContext->m_PortMonitor);
  std::unique_ptr<TPortHandlerClassCommon> pHandler(CreatePortHandler(pContext, dwBiDirType, pSystem.get()));
  if (!pHandler) return nullptr;
  pSystem.release();  // the handler owns its seam from now on
  pHandler->OpenPort(pContext->m_wszPortName, pContext->m_wszPrinterName, &pContext->m_PortMonitor, 0,
                     pContext->m_hPort, &pContext->m_csContext, pContext->m_hMonitorPort);
  pHandler->SetId(dwBiDirType);

  DWORD dwIndex = pContext->m_dwHandlerCount;
  pContext->m_apHandlers[dwIndex] = pHandler.release();
  std::atomic_ref<DWORD>(pContext->m_dwHandlerCount).store(dwIndex + 1);
  if (bMakeCurrent) CurrentIndex(pContext).store(static_cast<SHORT>(dwIndex));
  return pContext->m_apHandlers[dwIndex];
}
