#pragma once
// The port handler of the Videojet printers that speak the Clarity protocol (language ids 41, 53,
// 54, 60, 61, 73 and 77). Its status poll is a chain of twelve states, a request and its reply then
// an acknowledgement, one state per call during a job. The job itself is made of Clarity frames: the
// handler waits for the printer's answers to them, answers the printer's own questions, stops the
// job when the printer refuses it, and leaves out a block of item data the printer already holds.

#include <memory>
#include <string>

#include "PortCommunicator.h"
#include "StatusResult.h"
#include "TPortHandlerClass.h"

class CResizeableBuffer;
class TParseHandlerVJ_Clarity;

class TVJ_ClarityPrinterHandlerClass : public TPortHandlerClassContainer {
 public:
  TVJ_ClarityPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TVJ_ClarityPrinterHandlerClass() override;

  DWORD OnStartDocument() override;
  BOOL EndDocument() override;
  // What the job still awaits goes with it: the printer's answer to a job frame (a wait that only
  // reads), the poll that the job's end asked for, and the start of the wait for the printer.
  bool AbandonExchanges() override;
  DWORD IsFamilyOptionSet() override { return 1; }
  // A stored level word back into a percentage.
  DWORD ConvertLevelValue(DWORD dwValue) override { return dwValue - LEVEL_OFFSET; }
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;

  // A fault that keeps the job from printing as sent: the job counts as failed.
  void MarkJobUndelivered() { m_bJobOk = 0; }

  // What a poll does: 3 the full query with version and counters, 2 without them, 0 the job-time
  // query.
  static constexpr int POLL_FULL = 3;
  static constexpr int POLL_STATUS = 2;
  static constexpr int POLL_JOB = 0;
  static constexpr DWORD LEVEL_OFFSET = 10000;
  // One state of the poll: 1 go on (the chain is done when *pdwDone is set), 0 the printer was not
  // reached or its reply not accepted.
  BYTE PollStep(DWORD& dwFlags, TPrinterStatus& status, DWORD& dwDone, int nMode, TStatusResult& result);

 private:
  // The job-stream exchange (m_nJobSendState).
  enum EJobSendState : DWORD {
    JOB_SEND_IDLE = 0,
    JOB_SEND_ANSWER_DUE = 1,  // a frame that asks for an answer was sent
    JOB_SEND_LIST_REQUESTED = 3,
    JOB_SEND_LIST_RECEIVING = 4,
    JOB_SEND_LIST_ACKNOWLEDGING = 5,
    JOB_SEND_LIST_COMPARING = 6,
  };
  static constexpr DWORD JOB_FAILED = 4;
  static constexpr DWORD NO_HANDSHAKE = 0xFFFFFFFF;

  CPortCommunicator& Communicator();
  // An exchange of an earlier call is still under way: its request is queued and its reply awaited.
  bool ExchangeUnderWay();
  // Queues a request unless one is under way; the reader is armed for a whole poll reply.
  BYTE SendRequest(std::string& strData, WORD wCommand, DWORD dwNextState, WORD* pwEcho);
  BYTE Acknowledge(DWORD dwNextState, int nMode, TPrinterStatus& status, DWORD& dwDone);
  void TakeStatusFlags(const std::string& strData, TPrinterStatus& status, DWORD& dwFlags, TStatusResult& result);
  void TakeCurrentJob(const std::string& strData, WORD wEcho, TPrinterStatus& status, TStatusResult& result);
  void TakeCounters(const std::string& strData, TStatusResult& result);

  DWORD AwaitPrinterFrames(DWORD dwCommand, DWORD* pdwResult);
  void AnswerPrinterFrame(const std::string& strBytes, size_t nAt);
  void FailJob(const wchar_t* pszText);
  DWORD CheckItemList(DWORD* pdwResult);
  void ReceiveItemList(std::wstring& strText, DWORD* pdwResult, bool& bReturn);
  void AcknowledgeItemBlock(DWORD* pdwResult, bool& bReturn);
  void CompareItemLists(DWORD* pdwResult);

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  DWORD m_nJobSendState = JOB_SEND_IDLE;
  std::string m_strItemList;
  DWORD m_nPollState = 0;
  // What the job-time chain under way has read, from its status flags on: its calls add up to one
  // status, which renders the check's block.
  TStatusResult m_resultOfJobPoll;
  std::wstring m_strPrinterItems;
  DWORD m_nItemListSize = 0;
  int m_nItemBlockCounter = -1;
  BYTE m_bItemListComplete = 0;
  DWORD m_nJobFailure = 0;
  DWORD m_dwHandshakeStart = NO_HANDSHAKE;
  TParseHandlerVJ_Clarity* m_pClarityParser;  // owned by the base
};
