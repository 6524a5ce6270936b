// The language monitor's exports and the MONITOR2 table the spooler drives it through. Each entry
// point checks its handle, delegates, and reports failure with SetLastError and FALSE; no C++
// exception ever unwinds into the spooler.

#include "BiDirType.h"
#include "CrashReport.h"
#include "FamilyLanguages.h"
#include "LMTrans.h"
#include "Locks.h"
#include "PortContext.h"
#include "PrivateProtocol.h"
#include "System.h"
#include "TPortHandlerClass.h"

namespace {

// Runs an entry point's work; a C++ exception becomes the given error code and FALSE.
template <class TWork>
BOOL Guarded(TWork work, DWORD dwErrorOnException = ERROR_INTERNAL_ERROR) {
  try {
    return work();
  } catch (...) {
    SetLastError(dwErrorOnException);
    return FALSE;
  }
}

// The record behind a port handle; a bad handle sets ERROR_INVALID_PARAMETER and yields null.
TPortContext* CheckedPortContext(HANDLE hPort) {
  TPortContext* pContext = GetPortContext(hPort);
  if (!pContext) SetLastError(ERROR_INVALID_PARAMETER);
  return pContext;
}

BOOL WINAPI LmOpenPortEx(HANDLE, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE phPort,
                         MONITOR2* pLowerMonitor) {
  return Guarded([&] { return OpenPortContext(hMonitorPort, pPortName, pPrinterName, phPort, pLowerMonitor); });
}

BOOL WINAPI LmStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  return Guarded([&]() -> BOOL {
    TPortContext* pContext = GetPortContext(hPort);
    if (!pContext) return FALSE;
    // From here until the job has taken the port or been refused, the port's status queries answer
    // the stored status: the start waits for no query that began after it.
    const std::shared_ptr<CPortShared> pShared = SharedPartOf(pContext);
    CJobStartMark starting(*pShared);
    // Only the printer calls of the seam are used, so it needs no lower port monitor.
    CSystemWorking system(nullptr);
    TDevmodeSettings settings = ReadDevmodeSettings(system, pPrinterName);
    if (!settings.bFound || settings.dwBiDirType == CURRENT_HANDLER_ID) return FALSE;
    TPortHandlerClassCommon* pHandler = GetPortHandler(pContext, settings.dwBiDirType, false);
    if (!pHandler) return FALSE;
    pHandler->OnStartDocPort(pPrinterName, dwJobId);
    return pHandler->StartDocument(pPrinterName, dwJobId, dwLevel, pDocInfo);
  });
}

BOOL WINAPI LmWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) {
  return Guarded([&]() -> BOOL {
    TPortContext* pContext = CheckedPortContext(hPort);
    if (!pContext) return FALSE;
    TPortHandlerClassCommon* pHandler = GetCurrentHandler(pContext);
    if (!pHandler) return FALSE;
    SetLastError(0);
    if (pHandler->GetState() == INITDOC) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    return pHandler->WriteToPort(pBuffer, cbBuffer, pcbWritten);
  });
}

BOOL WINAPI LmReadPort(HANDLE, LPBYTE, DWORD, LPDWORD pcbRead) {
  SetLastError(0);
  *pcbRead = 0;
  return TRUE;
}

BOOL WINAPI LmEndDocPort(HANDLE hPort) {
  return Guarded([&]() -> BOOL {
    SetLastError(0);
    TPortContext* pContext = CheckedPortContext(hPort);
    if (!pContext) return FALSE;
    TPortHandlerClassCommon* pHandler = GetCurrentHandler(pContext);
    if (!pHandler) return FALSE;
    // The job still holds the port: no other job's start can have made its handler current, and a
    // start after the end's release makes its own current. Neither step waits for a status query.
    EndCurrentHandler(pContext, pHandler);
    pHandler->EndDocument();
    return TRUE;
  });
}

BOOL WINAPI LmClosePort(HANDLE hPort) {
  return Guarded([&]() -> BOOL {
    SetLastError(0);
    TPortContext* pContext = CheckedPortContext(hPort);
    if (!pContext) return FALSE;
    ClosePortContext(pContext);
    return TRUE;
  });
}

BOOL WINAPI LmGetPrinterDataFromPort(HANDLE hPort, DWORD, LPWSTR pValueName, LPWSTR, DWORD, LPWSTR pOutput,
                                     DWORD cbOutput, LPDWORD pcbReturned) {
  return Guarded([&]() -> BOOL {
    TPortContext* pContext = CheckedPortContext(hPort);
    if (!pContext) return FALSE;
    return GetPrinterDataFromPort(pContext, pValueName, reinterpret_cast<LPBYTE>(pOutput), cbOutput, pcbReturned);
  });
}

VOID WINAPI LmShutdown(HANDLE) { Sleep(0); }

MONITOR2 g_Monitor2 = [] {
  MONITOR2 table{};
  table.cbSize = MONITOR2_TABLE_SIZE;
  table.pfnOpenPortEx = LmOpenPortEx;
  table.pfnStartDocPort = LmStartDocPort;
  table.pfnWritePort = LmWritePort;
  table.pfnReadPort = LmReadPort;
  table.pfnEndDocPort = LmEndDocPort;
  table.pfnClosePort = LmClosePort;
  table.pfnGetPrinterDataFromPort = LmGetPrinterDataFromPort;
  table.pfnShutdown = LmShutdown;
  return table;
}();

}  // namespace

// The filter that was in place before the monitor's.
static LPTOP_LEVEL_EXCEPTION_FILTER g_pfnPreviousFilter = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved) {
  if (dwReason == DLL_PROCESS_ATTACH) g_pfnPreviousFilter = SetUnhandledExceptionFilter(CrashReportFilter);
  if (dwReason == DLL_PROCESS_DETACH) {
    // At process exit another thread may have been stopped holding the cache's lock; the process's
    // memory goes anyway. An unload (no reserved pointer) frees the cache.
    if (!pReserved) ClearTranslationCache();
    FreeAllPortContexts();
    // A spooler that unloads the monitor goes on running: a later fault must not jump into the
    // unloaded filter. A filter someone installed after ours stays.
    LPTOP_LEVEL_EXCEPTION_FILTER pfnCurrent = SetUnhandledExceptionFilter(g_pfnPreviousFilter);
    if (pfnCurrent != CrashReportFilter) SetUnhandledExceptionFilter(pfnCurrent);
  }
  return TRUE;
}

// Kept for loaders that look for it by name; the library's start-up calls DllMain.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
  if (!pMonitorInit || !phMonitor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A Windows 2000 spooler knows the table without its last entry.
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  version.dwMajorVersion = 5;
  version.dwMinorVersion = 0;
  DWORDLONG mask = VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL), VER_MINORVERSION,
                                       VER_EQUAL);
  if (VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, mask))
    g_Monitor2.cbSize = MONITOR2_TABLE_SIZE_W2K;
  SetLastError(0);
  GetMonitorLock();
  // The core builds each port's handler from the families' rows of the language table.
  UseLanguageTable(FamilyLanguages());
  g_pMonitorInit = pMonitorInit;
  SetUnhandledExceptionFilter(CrashReportFilter);
  return &g_Monitor2;
}
