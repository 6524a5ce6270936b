/*
 * Holds the shared part of the operating-system seam, a count of open lower documents per port
 * handle, and the running monitor's implementation. That implementation forwards each operation to
 * the lower port monitor's table, to winspool and Win32 functions, or to the spooler's registry
 * callbacks. Only StartDocPort and EndDocPort change the counts, after the lower call returns and
 * according to its result. Registry operations reach the spooler through g_pMonitorInit, so they
 * succeed only once it is set and fail with ERROR_INVALID_HANDLE before that.
 */
#include "System.h"

// Null until set. Each registry operation below checks it through Registry() before calling, and
// passes its hSpooler as the last argument of every callback.
PMONITORINIT g_pMonitorInit = nullptr;

DWORD CSystem::GetOpenDocumentCount(HANDLE hPort) const {
  // Uses find rather than operator[], so looking up an unknown handle adds no entry and the method
  // can stay const.
  auto it = m_mapOpenDocuments.find(hPort);
  return it == m_mapOpenDocuments.end() ? 0 : it->second;
}

void CSystem::CountStartedDocument(HANDLE hPort, BOOL bResult) {
  // Only a result of exactly 1 counts, so any other nonzero BOOL leaves the count unchanged.
  // operator[] adds an unknown handle at zero before the increment, so two successful starts give
  // 2.
  if (bResult == 1) ++m_mapOpenDocuments[hPort];
}

void CSystem::CountEndedDocument(HANDLE hPort, BOOL bResult) {
  // Follows the same rule as the start: a failed lower EndDocPort leaves the document counted as
  // open.
  if (bResult == 1) --m_mapOpenDocuments[hPort];
}

DWORD CSystemWorking::GetTickCount() { return ::GetTickCount(); }

void CSystemWorking::Sleep(DWORD dwMilliseconds) { ::Sleep(dwMilliseconds); }

BOOL CSystemWorking::ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  return m_pPortMonitor->pfnReadPort(hPort, pBuffer, cbBuffer, pcbRead);
}

BOOL CSystemWorking::WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) {
  return m_pPortMonitor->pfnWritePort(hPort, pBuffer, cbBuffer, pcbWritten);
}

BOOL CSystemWorking::EndDocPort(HANDLE hPort) {
  // The lower call runs first, so the count follows its real result.
  BOOL bResult = m_pPortMonitor->pfnEndDocPort(hPort);
  CountEndedDocument(hPort, bResult);
  return bResult;
}

BOOL CSystemWorking::StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                                  LPBYTE pDocInfo) {
  // Counted only after the lower monitor has accepted the document; a refused start leaves the
  // count unchanged.
  BOOL bResult = m_pPortMonitor->pfnStartDocPort(hPort, pPrinterName, dwJobId, dwLevel, pDocInfo);
  CountStartedDocument(hPort, bResult);
  return bResult;
}

BOOL CSystemWorking::SetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS pTimeouts) {
  // This seam always passes 0 as the lower entry's third argument.
  return m_pPortMonitor->pfnSetPortTimeOuts(hPort, pTimeouts, 0);
}

BOOL CSystemWorking::OpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) {
  return m_pPortMonitor->pfnOpenPort(hMonitor, pName, pHandle);
}

BOOL CSystemWorking::ClosePort(HANDLE hPort) { return m_pPortMonitor->pfnClosePort(hPort); }

BOOL CSystemWorking::SetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD dwCommand) {
  // Job, printer and driver calls go to the wide winspool functions, not to the lower port
  // monitor.
  return ::SetJobW(hPrinter, dwJobId, dwLevel, pJob, dwCommand);
}

BOOL CSystemWorking::GetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                            LPDWORD pcbNeeded) {
  return ::GetJobW(hPrinter, dwJobId, dwLevel, pJob, cbBuffer, pcbNeeded);
}

BOOL CSystemWorking::OpenPrinter(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  return ::OpenPrinterW(pPrinterName, phPrinter, pDefault);
}

BOOL CSystemWorking::ClosePrinter(HANDLE hPrinter) { return ::ClosePrinter(hPrinter); }

DWORD CSystemWorking::GetFileSize(HANDLE hFile, LPDWORD pdwSizeHigh) {
  return ::GetFileSize(hFile, pdwSizeHigh);
}

BOOL CSystemWorking::CloseHandle(HANDLE hObject) { return ::CloseHandle(hObject); }

HANDLE CSystemWorking::CreateFile(LPCWSTR pFileName, DWORD dwAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES pSecurity, DWORD dwDisposition, DWORD dwFlags,
                                  HANDLE hTemplate) {
  return ::CreateFileW(pFileName, dwAccess, dwShareMode, pSecurity, dwDisposition, dwFlags, hTemplate);
}

BOOL CSystemWorking::ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD cbToRead, LPDWORD pcbRead,
                              LPOVERLAPPED pOverlapped) {
  return ::ReadFile(hFile, pBuffer, cbToRead, pcbRead, pOverlapped);
}

LONG CSystemWorking::DocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pOutput,
                                        PDEVMODEW pInput, DWORD dwMode) {
  return ::DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pOutput, pInput, dwMode);
}

void CSystemWorking::GetLocalTime(LPSYSTEMTIME pTime) { ::GetLocalTime(pTime); }

BOOL CSystemWorking::GetPrinterDriver(HANDLE hPrinter, LPWSTR pEnvironment, DWORD dwLevel, LPBYTE pInfo,
                                      DWORD cbBuffer, LPDWORD pcbNeeded) {
  return ::GetPrinterDriverW(hPrinter, pEnvironment, dwLevel, pInfo, cbBuffer, pcbNeeded);
}

// The spooler's registry callbacks exist only once InitializePrintMonitor2 has run.
static PMONITORREG Registry() { return g_pMonitorInit ? g_pMonitorInit->pMonitorReg : nullptr; }

LONG CSystemWorking::RegOpenKey(HANDLE hKey, LPCWSTR pSubKey, REGSAM samDesired, PHANDLE phResult) {
  // Registry() is null until g_pMonitorInit is set. In that case the call returns
  // ERROR_INVALID_HANDLE without touching the key.
  PMONITORREG pReg = Registry();
  return pReg ? pReg->fpOpenKey(hKey, pSubKey, samDesired, phResult, g_pMonitorInit->hSpooler)
              : ERROR_INVALID_HANDLE;
}

LONG CSystemWorking::RegCloseKey(HANDLE hKey) {
  PMONITORREG pReg = Registry();
  return pReg ? pReg->fpCloseKey(hKey, g_pMonitorInit->hSpooler) : ERROR_INVALID_HANDLE;
}

LONG CSystemWorking::RegQueryValue(HANDLE hKey, LPCWSTR pValueName, PDWORD pdwType, PBYTE pData,
                                   PDWORD pcbData) {
  PMONITORREG pReg = Registry();
  return pReg ? pReg->fpQueryValue(hKey, pValueName, pdwType, pData, pcbData, g_pMonitorInit->hSpooler)
              : ERROR_INVALID_HANDLE;
}

LONG CSystemWorking::RegCreateKey(HANDLE hKey, LPCWSTR pSubKey, DWORD dwOptions, REGSAM samDesired,
                                  PSECURITY_ATTRIBUTES pSecurity, PHANDLE phResult, PDWORD pdwDisposition) {
  PMONITORREG pReg = Registry();
  // The spooler's handle always goes last, after the caller's arguments, which pass through
  // unchanged.
  return pReg ? pReg->fpCreateKey(hKey, pSubKey, dwOptions, samDesired, pSecurity, phResult, pdwDisposition,
                                  g_pMonitorInit->hSpooler)
              : ERROR_INVALID_HANDLE;
}

LONG CSystemWorking::RegSetValue(HANDLE hKey, LPCWSTR pValueName, DWORD dwType, const BYTE* pData,
                                 DWORD cbData) {
  PMONITORREG pReg = Registry();
  return pReg ? pReg->fpSetValue(hKey, pValueName, dwType, pData, cbData, g_pMonitorInit->hSpooler)
              : ERROR_INVALID_HANDLE;
}

BOOL CSystemWorking::GetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuffer, LPDWORD pcbNeeded) {
  // Buffer sizes and needed counts pass straight through; a buffer that is too small is reported
  // only by the winspool result and is not handled here.
  return ::GetPrinterW(hPrinter, dwLevel, pPrinter, cbBuffer, pcbNeeded);
}

BOOL CSystemWorking::EnumJobs(HANDLE hPrinter, DWORD dwFirstJob, DWORD dwNoJobs, DWORD dwLevel, LPBYTE pJob,
                              DWORD cbBuffer, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return ::EnumJobsW(hPrinter, dwFirstJob, dwNoJobs, dwLevel, pJob, cbBuffer, pcbNeeded, pcReturned);
}
