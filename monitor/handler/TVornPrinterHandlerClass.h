#pragma once
// The handlers without a printer protocol of their own: they pass the job on and answer status
// queries without asking the printer.

#include "TPortHandlerClass.h"

// The generic handler: every language id that has no family of its own.
class TVornPrinterHandlerClass : public TPortHandlerClass {
public:
  using TPortHandlerClass::TPortHandlerClass;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsStatusCheckAllowed(BYTE nMode) override;
  DWORD InspectJobData(LPBYTE pData, DWORD cbData, DWORD dwPosition) override;
};

// The open-date printers: the generic handler whose printers may be asked for status, and whose
// lower port monitor takes the port options "|CMO:0|CLTO:10" behind the document name.
class TOpenDatePrinterHandlerClass : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  DWORD IsStatusCheckAllowed(BYTE nMode) override;
  DWORD InspectJobData(LPBYTE pData, DWORD cbData, DWORD dwPosition) override;
  std::wstring GetPortOptions() override;
};
