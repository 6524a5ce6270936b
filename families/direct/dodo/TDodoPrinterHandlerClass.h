#pragma once
// The port handler of the Dodo label printers (language id 62). A poll sends the host status
// command "^HS" and reads its three STX...ETX lines of comma-separated flags; the raised flags
// become status numbers and a job text, and an error or a temperature fault stops the job data.
// The job stream is scanned with the Zebra hook parser.

#include "TDirectQueryHandlerClass.h"

#include <string>

// A status query runs the exchange until the reply came or it failed. The family sets its job texts
// itself: only a reply sets one, never the wait for it.
class TDodoPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TDodoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TDodoPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the exchange: 1 to be called again or when a reply was handled (dwDone 1), 0 when
  // the request could not be written, no reply came in time or the reply was no host status.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // The set flags of the reply's last three lines into the block's status numbers; answers the job
  // text ("Printing" when no flag is set).
  static std::wstring ParseHostStatus(const char* pszReply, TPrinterStatus* pStatus);
  // Whether the reply holds three STX...ETX lines and the two that are read hold only numbers, as
  // the host status form has them.
  static bool IsHostStatus(const char* pszReply);

protected:
  void StartExchange(CPortCommunicator& communicator) override;
};
