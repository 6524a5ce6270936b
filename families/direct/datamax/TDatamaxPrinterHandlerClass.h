#pragma once
// The port handler of the Datamax label printers (language ids 14 and 19). A poll sends the SOH
// flag request of the language, frames the reply of 'N'/'Y' flags and turns the raised flags into
// status numbers, a job text and a verdict for the running job. While job data is written the
// core reads what the printer sends and publishes the block.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

class TDatamaxPrinterHandlerClass : public TPortHandlerClass {
public:
  enum class EVerdict { GoOn, Wait, Abort };

  TDatamaxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TDatamaxPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD ParseStatusBlock(LPBYTE pReply, DWORD cbReply, TPrinterStatus* pStatus) override;
  DWORD HasUnsolicitedStatus() override { return 1; }
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange: 1 while it goes on or when it ended with a reply, 0 on failure.
  // With the job's state word the reply also sets the job text, an error stops the job
  // (ACTIVITY_PRINTER_ERROR) and dwDone becomes 1 when the job may go on; without it dwDone
  // becomes 1 on any reply.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD& dwDone, DWORD dwBiDirType, DWORD* pdwActivity);
  // The flag reply into the block's status numbers and code, the job text and the verdict.
  static EVerdict ParseFlags(const std::string& strReply, TPrinterStatus* pStatus, std::wstring& strText);

private:
  CPortCommunicator& Communicator();

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
};
