#pragma once
// The port handler of the Leonardo laser markers (language id 43). One exchange sends an XML
// status request and reads the printer's XML status response: its four ink levels and its list
// of status ids go into the status block. The family sets no job texts.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

class TLeonardoPrinterHandlerClass : public TPortHandlerClass {
public:
  TLeonardoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TLeonardoPrinterHandlerClass() override;

  BOOL StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) override;
  BOOL EndDocument() override;
  // Asks only for the settings record (mode 1), and not when its flags turned job-time queries off.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  // Every embedded command but the settings record is the family's, and it does nothing with them.
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange into the block (which may be null): 1 while it runs, and when the port
  // cannot answer (first status number -10); 0 once it has ended. *pbReplied tells whether the
  // printer's reply ended it.
  DWORD PollStep(TPrinterStatus* pStatus, bool* pbReplied = nullptr);
  // The response's levels and status ids into the block; false, and the block unchanged, without
  // a StatusResponse element holding a PrinterInfo element.
  static bool ParseStatusResponse(const std::string& strText, TPrinterStatus* pStatus);

private:
  CPortCommunicator& Communicator();

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
};
