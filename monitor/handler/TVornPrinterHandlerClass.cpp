#include "TVornPrinterHandlerClass.h"

DWORD TVornPrinterHandlerClass::GetStatusFromPrinter(DWORD*, TPrinterStatus*, DWORD, DWORD) { return 1; }

DWORD TVornPrinterHandlerClass::RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE, DWORD*) { return 1; }

DWORD TVornPrinterHandlerClass::IsStatusCheckAllowed(BYTE) { return 0; }

DWORD TVornPrinterHandlerClass::InspectJobData(LPBYTE, DWORD, DWORD) { return 1; }

DWORD TOpenDatePrinterHandlerClass::IsStatusCheckAllowed(BYTE nMode) {
  return TPortHandlerClassCommon::IsStatusCheckAllowed(nMode);
}

DWORD TOpenDatePrinterHandlerClass::InspectJobData(LPBYTE pData, DWORD cbData, DWORD dwPosition) {
  return TPortHandlerClassCommon::InspectJobData(pData, cbData, dwPosition);
}

std::wstring TOpenDatePrinterHandlerClass::GetPortOptions() { return L"|CMO:0|CLTO:10"; }
