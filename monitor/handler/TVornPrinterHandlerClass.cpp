#include "TVornPrinterHandlerClass.h"

DWORD TVornPrinterHandlerClass::GetStatusFromPrinter(DWORD*, TPrinterStatus*, DWORD, DWORD) { return 1; }

// Nothing is asked, and nothing is wrong as far as the handler knows: the job's block says so, as
// its status queries do.
DWORD TVornPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD*, BYTE, DWORD*) {
  pStatus->nStatusCode = 0;
  return 1;
}

DWORD TVornPrinterHandlerClass::IsStatusCheckAllowed(BYTE) { return 0; }

DWORD TVornPrinterHandlerClass::InspectJobData(LPBYTE, DWORD, DWORD) { return 1; }

DWORD TOpenDatePrinterHandlerClass::IsStatusCheckAllowed(BYTE nMode) {
  return TPortHandlerClassCommon::IsStatusCheckAllowed(nMode);
}

DWORD TOpenDatePrinterHandlerClass::InspectJobData(LPBYTE pData, DWORD cbData, DWORD dwPosition) {
  return TPortHandlerClassCommon::InspectJobData(pData, cbData, dwPosition);
}

std::wstring TOpenDatePrinterHandlerClass::GetPortOptions() { return L"|CMO:0|CLTO:10"; }
