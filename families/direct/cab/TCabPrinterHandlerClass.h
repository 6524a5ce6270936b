#pragma once
// The port handler of the Cab label printers and print-and-apply systems (language ids 10, 11
// and 57). One exchange sends the status request and reads the one-line reply: the online flag,
// an error letter, the printing flag and, for the SQX printers (57), twelve more flags. The reply
// becomes status numbers, a job text and a verdict for the running job: go on, hold, or stop.

#include "TDirectQueryHandlerClass.h"

#include <string>

// What a reply says the job may do.
enum ECabPrinterState : DWORD { CAB_STOP = 0, CAB_HOLD = 1, CAB_RUN = 2 };

// A status query runs the exchange until the reply came or it failed. The family sets its job texts
// itself: a job-time poll shows the reply's text, never one of its own while the reply is awaited.
class TCabPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TCabPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TCabPrinterHandlerClass() override;

  // Asks in every mode but the status marker (3) and the end of the job (4).
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange for the handler's language: 1 while it runs, once a reply was taken,
  // and when the port cannot answer (status -1, done); 0 when the write failed, no reply came or
  // the SQX printer's frame holds no status line (status -1). In a job-time poll (pdwActivity
  // given) the reply's job text is set and its verdict given: dwDone 1 lets the job go on, an error
  // sets *pdwActivity to ACTIVITY_PRINTER_ERROR; in a status query dwDone is 1 once a reply came.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // One reply (at least nine characters for the status) into the block's status numbers and
  // status code, the job text and the printer state.
  static void DecodeStatus(const std::string& strReply, TPrinterStatus* pStatus, std::wstring& strJobText,
                           DWORD& dwPrinterState, DWORD dwBiDirType);

protected:
  CPortReader* CreatePortReader() override;
  // The request of the handler's language: the SQX printers ask for their flags too.
  void StartExchange(CPortCommunicator& communicator) override;
};
