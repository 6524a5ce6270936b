#pragma once
// The port handler of the Toshiba TEC label printers (language id 67). A poll sends "{WS|}" and
// reads a 13-byte frame whose two-digit code names the printer's state; the code's row gives the
// job text, the status number and whether the job data may go on.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>

class TToshibaTECPrinterHandlerClass : public TPortHandlerClass {
public:
  TToshibaTECPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TToshibaTECPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One read round of the exchange: 1 while the reply is awaited, 0 when finished or failed.
  // dwDone becomes 1 when the job may go on; an error sets *pdwActivity to ACTIVITY_PRINTER_ERROR.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD& dwDone, DWORD* pdwActivity);
  // The printer's code into the job text, the block and the verdict.
  void DecodeStatus(int nCode, TPrinterStatus* pStatus, DWORD& dwDone, DWORD* pdwActivity);

private:
  CPortCommunicator& Communicator();

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
};
