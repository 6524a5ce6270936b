#pragma once
// The port handler of the Leonardo laser markers (language id 43). One exchange sends an XML
// status request and reads the printer's XML status response: its four ink levels and its list
// of status ids go into the status block. The family sets no job texts.

#include "TDirectQueryHandlerClass.h"

#include <string>

// A status query runs the exchange until the reply came or it failed.
class TLeonardoPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TLeonardoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TLeonardoPrinterHandlerClass() override;

  DWORD OnStartDocument() override;
  // Asks only for the settings record (mode 1), and not when its flags turned job-time queries off.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  // Every embedded command but the settings record is the family's, and it does nothing with them.
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  // Only language id 43 is asked, with the port quiet for a while before and after the exchange.
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange into the block: 1 while it runs, 0 once it has ended (dwDone 1: the
  // reply ended it). A port that cannot answer gives -10 and is not asked. The family sets no job
  // texts; a failed exchange leaves the block as it was in a job-time poll (pdwActivity given), and
  // a status query says the printer was not reached.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // The response's levels and status ids into the block; false, and the block unchanged, without
  // a StatusResponse element holding a PrinterInfo element.
  static bool ParseStatusResponse(const std::string& strText, TPrinterStatus* pStatus);

protected:
  void StartExchange(CPortCommunicator& communicator) override;
};
