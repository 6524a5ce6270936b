#pragma once
// The port handler of the Tiflex ink-jet print stations (language id 59), which answer on network
// ports only. "~HX" CR LF asks for an XML document that lists the stations' errors, warnings and
// information items by name; they become the block's status numbers and two ink levels, and an
// error is shown as the job's text and stops the job.

#include "TDirectQueryHandlerClass.h"

#include <string>

class TTiflexPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TTiflexPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // Asks in every mode but the status marker (3) and the end of the job (4); a failed exchange
  // stops the job, a reply not yet come lets it wait a moment.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // One exchange: dwDone is 1 once a reply came (or the port cannot answer); 0 when the write
  // failed or no reply came in time, else 1.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // The document's items into the block's twenty code slots and its two ink levels; false, and
  // the block unchanged, without a Root element.
  static bool ParseDocument(const std::string& strFrame, TPrinterStatus& status);
  // The text of an error item's number, or null for a number that is no error.
  static const wchar_t* ErrorText(SHORT nNumber);

protected:
  void StartExchange(CPortCommunicator& communicator) override;
};
