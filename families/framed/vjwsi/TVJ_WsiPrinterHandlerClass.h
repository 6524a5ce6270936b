#pragma once
// The port handler of the Videojet WSI ink-jet printers (language id 39, "VIDEO"). Its status comes
// from CWsiMachine. During a job it waits for the printer's acknowledgement of every WSI job frame,
// fails the job with a readable text when the printer refuses one, and holds back frames that would
// repeat a user field the printer has already taken in this job.

#include "CWsiMachine.h"
#include "TPortHandlerClassMachine.h"

#include <string>
#include <vector>

// "Printing failed", with " - Error code (<letters>)" for the frames whose refusal names them.
std::wstring GetWsiJobErrorText(DWORD dwCommand);
// The name an M6 or U6 job frame carries (character cells, as many as the frame holds); empty for
// any other frame.
std::string GetWsiCommandName(const BYTE* pFrame, size_t nSize);

class TVJ_WsiPrinterHandlerClass : public TPortHandlerClassMachine<CWsiMachine> {
public:
  TVJ_WsiPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  void BeforeStartDocument() override;
  // The acknowledgement waits of the job end with it.
  bool AbandonExchanges() override;

private:
  enum EWsiJobState : DWORD { JOB_RUNS = 0, JOB_FAILED = 4 };

  // One read step of the wait for a frame's acknowledgement.
  DWORD AwaitAcknowledgement(DWORD dwCommand, DWORD* pdwResult);
  DWORD TakeAcknowledgement(DWORD dwCommand, BYTE byAnswer, DWORD* pdwResult);
  // Clears the job's success, puts the text on the job and holds back the rest of it; a refused
  // frame also leaves its command id as the status code.
  void FailJob(const std::wstring& strText, DWORD dwCommand);
  bool HoldsBack(const BYTE* pData, DWORD cbData);
  bool IsAccepted(const std::string& strName) const;

  std::string m_strLastFieldName;
  std::vector<std::string> m_vecAcceptedFieldNames;
  BYTE m_bFieldNameEndsWithOne = 0;
  BYTE m_bFrameHeldBack = 0;
  DWORD m_eWsiJobState = JOB_RUNS;
  DWORD m_nNoAnswerCount = 0;
};
