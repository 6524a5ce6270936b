#pragma once
// The port handler of the Macsa laser and ink-jet coders (language id 35), which speak binary
// frames: STX, length, command, data, ETX. The status query asks for the coder's status record.
// After the driver's job-information marker the job data is a message file for the coder: the
// handler announces it with its size and a name made from the document name, sends it in
// acknowledged blocks of 2048 bytes and asks for the end of the transfer; in the driver's settings
// mode 1 it then selects the message, sets the coder's clock and sends the final command. With
// the settings flag of direct mode the driver's own frames pass through, and a status request
// whose reply names another message is followed by the same selection.

#include "TDirectQueryHandlerClass.h"

#include <string>

class TMacsaPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  // The status query takes one step: the coder's reply must be complete within one read pass.
  TMacsaPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD OnStartDocument() override;
  BOOL EndDocument() override;
  // A transfer that bytes sent at the job's end started again is not the next job's, nor is the
  // status its transfer read.
  bool AbandonExchanges() override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // Reports the status the transfer last read; never talks to the coder.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  // The driver's markers choose the data mode; the core goes on with its own handling of them.
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override;
  // In data mode 2 one step of the message-file transfer; *pcbWritten is how much of this buffer
  // it took (the core offers the rest again). Any other mode sends the data unchanged.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // The status record at byte 14 of the reply into the block: the first status number and the
  // status code from the error code and the printer state (10002, the unknown error, for a code or
  // state the coder does not list), four ink levels into slots 4 to 7. A field the reply does not
  // hold reads as 0. A reply that does not start with STX is no status: false, the block untouched.
  static bool DecodeStatus(const std::string& strReply, TPrinterStatus& status);
  // The message's name on the coder: the document name in lower case without the characters a
  // file name cannot hold, at most 12 characters and not past its first '.', then ".xml"; a name
  // of fewer than 16 characters carries its terminating zero.
  static std::string MakeMessageFileName(const std::string& strDocumentName);

protected:
  void StartExchange(CPortCommunicator& communicator) override;

private:
  // One step of each transfer state; each sets *pcbWritten and answers the call's result.
  bool StepStatus();
  bool StepHeader(DWORD cbData, DWORD* pcbWritten);
  bool StepData(LPBYTE pData, DWORD cbData, DWORD* pcbWritten);
  bool StepEndQuery(DWORD cbData, DWORD* pcbWritten);
  bool StepSelect(DWORD cbData, DWORD* pcbWritten);
  bool StepClock(DWORD cbData, DWORD* pcbWritten);
  // What a step answers when its exchange brought no reply: while the reply is awaited the transfer
  // counts as failed and the step answers true; a failed send or read drops the buffer (false).
  bool GoOnWithoutReply(DWORD dwResult, DWORD cbData, DWORD* pcbWritten);
  bool StepFinal(DWORD cbData, DWORD* pcbWritten);
  bool StepDirect(LPBYTE pData, DWORD cbData, DWORD* pcbWritten);

  // How the reply to a transfer frame ends.
  struct TReplyRule;
  // Queues the frame and arms the reader when no exchange is under way, then one write and read
  // pass; the SendRead result.
  DWORD Exchange(const std::string& strFrame, const TReplyRule& reply);
  // The result code of a reply to the end query or the final command.
  SHORT ResultCode();
  // A failed step shows 10001 in the status the transfer reports.
  void MarkTransferFailed();
  std::string MessageName() const { return MakeMessageFileName(m_szJobName); }

  DWORD m_dwDataMode = 0;
  DWORD m_dwTransferState = 0;
  DWORD m_dwFileSize = 0;
  DWORD m_dwBytesSent = 0;
  DWORD m_dwRemainder = 0;  // the bytes of the current block that went out before its rest
  DWORD m_dwChunkType = 0;
  DWORD m_dwAckWait = 0;
  // What the job's transfer read of the coder. Until it has read something its code says so
  // (STATUS_CODE_IN_PROGRESS), and a check reports nothing rather than a "ready" the coder never
  // sent, or an earlier job's status.
  TPrinterStatus m_StatusCopy{};
};
