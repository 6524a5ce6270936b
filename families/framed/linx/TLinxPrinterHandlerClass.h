#pragma once
// The port handler of the Linx coders (language ids 50 "LINX" and 51 "LINXNEW"). Its status comes
// from CLinxMachine. During a job it reads the coder's reply to every Linx command of the print
// data and puts a refusal on the spooler job; around the job data it asks the coder for its current
// message and, when the job may replace that message, stops printing until the coder is idle and
// starts it again after the job.

#include "CLinxMachine.h"
#include "TPortHandlerClassMachine.h"

#include <string>

// The message name of a document: no blanks, no extension, in Windows-1252, at most 15 characters
// (a longer name keeps its start and ends in a check value of the document name); "LabelName01"
// when nothing is left.
std::wstring MakeLinxMessageName(const std::wstring& strDocumentName);

class TLinxPrinterHandlerClass : public TPortHandlerClassMachine<CLinxMachine> {
public:
  TLinxPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  std::wstring GetPortOptions() override;
  DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult, DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  void BeforeStartDocument() override;

  // Creates the communicator when there is none; true while a request is in flight (the reader is
  // armed and the writer holds a request).
  bool EnsureCommunicator();
  // Puts "Error - <command name>: <P text>, <C text>" on the job once per job (-1: "Not Accessible");
  // without bKeepGoing the job counts as failed and its further data is dropped. Returns 0.
  DWORD ReportLinxJobError(int nPStatus, int nCStatus, DWORD dwCommand, DWORD bKeepGoing);

private:
  // Job protocol phases.
  enum EJobPhase : DWORD {
    PHASE_NOT_STARTED = 0,
    PHASE_CURRENT_MESSAGE = 2,
    PHASE_STOP = 3,
    PHASE_WAIT_IDLE = 4,
    PHASE_READY = 5,
    PHASE_DATA = 6,
    PHASE_WAIT_STARTED = 7,
  };
  enum EJobReply { JOB_REPLY_PENDING, JOB_REPLY, JOB_REPLY_FAILED };

  // One step of a request of the handler's own: queued unless a request is in flight.
  EJobReply JobRequest(BYTE byCommand, std::string& strReply, DWORD dwSleepAfterQueue = 0);
  DWORD CommandReply(DWORD dwCommand, DWORD* pdwResult);
  bool IsRefusalAccepted(DWORD dwCommand, BYTE byCStatus) const;
  DWORD StartProtocol(DWORD* pdwResult);
  DWORD EndProtocol(DWORD* pdwResult);
  // The start protocol failed: the job shows it, the spooler's write fails with dwError.
  DWORD FailStartProtocol(DWORD* pdwResult, DWORD dwError);
  // The print state of an ACK to the status request; -1 for any other reply.
  static int PrintStateOf(const std::string& strReply);

  DWORD m_bErrorReported = 0;
  DWORD m_eJobPhase = PHASE_NOT_STARTED;
  DWORD m_dwStopTick = 0;
  DWORD m_dwPrintStateAtStart = 0;
  DWORD m_bStartPrintingAtEnd = 0;
};
