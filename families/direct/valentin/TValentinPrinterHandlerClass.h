#pragma once
// The port handler of the Valentin label printers (language id 52), which answer on serial and
// network ports. SOH "SE" ETB asks for the printer's state, answered between SOH "#" and ETB with
// one of its state words: "Idle", "Stopped", "Printing" or "Error " and a number. The state is the
// job's text; an error stops the job and a stopped printer holds it.

#include "TDirectQueryHandlerClass.h"

#include <string>

class TValentinPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TValentinPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // Asks in every mode but the status marker (3) and the end of the job (4).
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // One exchange: dwDone is 1 once a reply came (or the port cannot answer); 0 when the write
  // failed or no reply came in time, else 1.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // The state words of a reply's text: the status number and the job text.
  static SHORT ParseState(const std::string& strText, std::wstring& strJobText);

protected:
  void StartExchange(CPortCommunicator& communicator) override;
};
