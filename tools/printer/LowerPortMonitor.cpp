/*
 * Fills a MONITOR2 table with functions that turn handles back into objects: the monitor handle is
 * the CLowerPortMonitor itself, and a port handle is the TLowerPort its OpenPort returns. Each
 * port call is forwarded to the port's monitor, and LowerClosePort ends the port's life.
 */
#include "LowerPortMonitor.h"

#include <winspool.h>

namespace {

TLowerPort& Port(HANDLE hPort) { return *static_cast<TLowerPort*>(hPort); }

BOOL WINAPI LowerOpenPort(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle) {
  auto* pMonitor = static_cast<CLowerPortMonitor*>(hMonitor);
  TLowerPort* pPort = pMonitor->OpenPort(pName);
  // On failure *pHandle is left as it was, and the monitor's last error stands.
  if (!pPort) return FALSE;
  // Filled here, so OpenPort implementations need not set the monitor or the name.
  pPort->pMonitor = pMonitor;
  pPort->strName = pName ? pName : L"";
  *pHandle = pPort;
  return TRUE;
}

BOOL WINAPI LowerStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  return Port(hPort).pMonitor->StartDocPort(Port(hPort), pPrinterName, dwJobId, dwLevel, pDocInfo);
}

BOOL WINAPI LowerWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) {
  return Port(hPort).pMonitor->WritePort(Port(hPort), pBuffer, cbBuffer, pcbWritten);
}

BOOL WINAPI LowerReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  return Port(hPort).pMonitor->ReadPort(Port(hPort), pBuffer, cbBuffer, pcbRead);
}

BOOL WINAPI LowerEndDocPort(HANDLE hPort) { return Port(hPort).pMonitor->EndDocPort(Port(hPort)); }

BOOL WINAPI LowerSetPortTimeOuts(HANDLE hPort, LPCOMMTIMEOUTS pTimeouts, DWORD) {
  return Port(hPort).pMonitor->SetPortTimeOuts(Port(hPort), *pTimeouts);
}

BOOL WINAPI LowerClosePort(HANDLE hPort) {
  TLowerPort* pPort = &Port(hPort);
  pPort->pMonitor->ClosePort(*pPort);
  // Deleted through the virtual destructor, so OpenPort must create its ports with new.
  delete pPort;
  return TRUE;
}

}  // namespace

MONITOR2 CLowerPortMonitor::Table() const {
  MONITOR2 table{};
  table.cbSize = sizeof(table);
  table.pfnOpenPort = LowerOpenPort;
  table.pfnStartDocPort = LowerStartDocPort;
  table.pfnWritePort = LowerWritePort;
  table.pfnReadPort = LowerReadPort;
  table.pfnEndDocPort = LowerEndDocPort;
  table.pfnClosePort = LowerClosePort;
  table.pfnSetPortTimeOuts = LowerSetPortTimeOuts;
  return table;
}

std::wstring DocumentName(DWORD dwLevel, LPBYTE pDocInfo) {
  if (!pDocInfo || (dwLevel != 1 && dwLevel != 2)) return {};
  // A null info or any other level gives an empty text.
  LPCWSTR pName = reinterpret_cast<DOC_INFO_1W*>(pDocInfo)->pDocName;
  return pName ? pName : L"";
}
