#pragma once
// The port handler of the Toshiba TEC label printers (language id 67). A poll sends "{WS|}" and
// reads a 13-byte frame whose two-digit code names the printer's state; the code's row gives the
// job text, the status number and whether the job data may go on.

#include "TDirectQueryHandlerClass.h"

class TToshibaTECPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TToshibaTECPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TToshibaTECPrinterHandlerClass() override;

  // One read round per query, as the job-time polls; an exchange the round did not finish stays
  // under way, and its reply answers the next query (the printer answers each request once).
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One read round of the exchange: 1 while the reply is awaited, 0 when finished or failed.
  // dwDone becomes 1 when the job may go on; an error sets *pdwActivity (when given) to
  // ACTIVITY_PRINTER_ERROR.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // The printer's code into the job text, the block and the verdict.
  void DecodeStatus(int nCode, TPrinterStatus* pStatus, DWORD& dwDone, DWORD* pdwActivity);

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;
  const wchar_t* WriteFailureText() override { return L"Error - Not Accessible."; }
};
