#pragma once
// The port handler of the Datamax label printers (language ids 14 and 19). A poll sends the SOH
// flag request of the language, frames the reply of 'N'/'Y' flags and turns the raised flags into
// status numbers, a job text and a verdict for the running job. While job data is written the
// core reads what the printer sends and publishes the block.

#include "TDirectQueryHandlerClass.h"

#include <string>

// A status query runs the exchange until the reply came or it failed. The family sets its job texts
// itself: a job-time poll shows the reply's text, never one of its own while the reply is awaited.
class TDatamaxPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  enum class EVerdict { GoOn, Wait, Abort };

  TDatamaxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TDatamaxPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD ParseStatusBlock(LPBYTE pReply, DWORD cbReply, TPrinterStatus* pStatus) override;
  DWORD HasUnsolicitedStatus() override { return 1; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange: 1 while it goes on or when it ended with a reply, 0 on failure.
  // With the job's state word the reply also sets the job text, an error stops the job
  // (ACTIVITY_PRINTER_ERROR) and dwDone becomes 1 when the job may go on; without it dwDone
  // becomes 1 on any reply.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD& dwDone, DWORD dwBiDirType, DWORD* pdwActivity);
  // The poll above for the handler's language.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // The flag reply into the block's status numbers and code, the job text and the verdict.
  static EVerdict ParseFlags(const std::string& strReply, TPrinterStatus* pStatus, std::wstring& strText);

protected:
  CPortReader* CreatePortReader() override;
  // The flag request of the language the poll asks for.
  void StartExchange(CPortCommunicator& communicator) override;

private:
  DWORD m_dwRequestLanguage = 0;
};
