#pragma once
// The port handler of the Keyence ink-jet coders (language id 71). Commands end in CR. "EV" asks
// for the coder's error list, shown as a "Warning - " job text; the job goes to the coder command
// by command, each echoed by the coder or refused with "ER", which fails the job with the reason.
// Once a command failed, the rest of the job is neither sent nor waited for.

#include "CutCommand.h"
#include "TDirectQueryHandlerClass.h"

#include <string>
#include <vector>

class TKeyencePrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TKeyencePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // A command the last buffer cut off goes out as it is, no echo awaited, unless a command failed.
  BOOL EndDocument() override;
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  // One step of the "EV" exchange into the block; dwDone is 1 once the error list came.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // The codes of an "EV" frame, in order.
  static std::vector<SHORT> ErrorCodes(const std::string& strFrame);
  // The codes into the block's status numbers (at most twelve) and the job text they make.
  static std::wstring DecodeErrors(const std::vector<SHORT>& vecCodes, TPrinterStatus& status);
  // The job text of a refusal "ER" with the code at position 6.
  static std::wstring RefusalText(const std::string& strEcho);

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;

private:
  // The coder's echo of one command; false when none came in time.
  bool ReadEcho(std::string& strEcho);
  // A command the coder did not take (no echo in time, another echo, a refusal): the job has failed.
  // Returns false, the send's answer.
  bool FailJob();

  CCutCommand m_cutCommand;
  // Set by FailJob until the job ends: the data the spooler offers again (it does so after a failed
  // write) go nowhere, instead of each command being sent and waited for once more.
  bool m_bCommandFailed = false;
};
