#pragma once
// The base of the direct-query families: the handler asks its printer itself, one request and one
// reply at a time, through a communicator it creates at first use and keeps for its life. A poll
// step is the same in every family: the request is queued and the reader armed when no exchange is
// under way (a pending one is read on, never queued twice), then one write pass and one read pass;
// while the reply is awaited the job text is "Status detection in progress.", and a printer that
// was not reached gets "Error - Not Accessible" and -1 in the block. The family queues its
// request, reads its reply, and says how its status query waits for the printer.

#include "PortCommunicator.h"
#include "StatusBlockWriter.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

// How "QVMGetStatus" waits for the printer.
enum class EStatusQueryWait {
  // One step per call, like the job-time polls: a reply that is not there after the step's read
  // pass is not waited for. The query reports the printer not reached and drops the exchange, so
  // the next query asks afresh instead of reading an old request's answer.
  OneStep,
  // The step is repeated until the reply came or the exchange failed (the reader's time-out).
  UntilDone,
};

// What one step of the exchange brought.
enum class EExchangeStep { Waiting, Reply, Failed };

class TDirectQueryHandlerClass : public TPortHandlerClass {
public:
  TDirectQueryHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext, EStatusQueryWait eWait);
  ~TDirectQueryHandlerClass() override;

  // An exchange the job left open is dropped once its end has run, and counts as unanswered while
  // its reply is awaited: the next job and query start with a fresh request.
  bool AbandonExchanges() override;
  // "QVMGetStatus": PollStatus without a state word, one step or until done; the status word is the
  // block's status code.
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // The job-time poll: one PollStatus with the handler's state word; its done flag is the result
  // word (1: the job data may go on).
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;

  // One poll of the family into the block. pdwActivity is the handler's state word in a job-time
  // poll (ACTIVITY_PRINTER_ERROR stops the job data) and null in a status query. dwDone: the reply
  // was read and lets the job go on. Returns 0 once the poll has ended, else 1.
  virtual DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) = 0;

protected:
  static constexpr const wchar_t* IN_PROGRESS_TEXT = L"Status detection in progress.";
  static constexpr const wchar_t* NOT_ACCESSIBLE_TEXT = L"Error - Not Accessible";

  // What a step reports of its outcome: job texts and -1 in the block; only the -1 (a family whose
  // job texts are its own); or nothing (a follow-up exchange whose answer does not count).
  enum class EStepReport { Report, BlockOnly, Quiet };

  CPortCommunicator& Communicator();
  bool IsExchangeUnderWay() const;
  // One step of the exchange; on Reply strFrame holds the reply's frame.
  EExchangeStep StepExchange(TPrinterStatus* pStatus, std::string& strFrame, EStepReport eReport = EStepReport::Report);
  // StepExchange for a family whose ports may not answer: on such a port nothing is asked, the block
  // gets -10 and the step is a reply without a frame.
  EExchangeStep StepExchangeIfBidirectional(TPrinterStatus* pStatus, std::string& strFrame);

  // The family's reader; null: the default CPortReader.
  virtual CPortReader* CreatePortReader() { return nullptr; }
  // Queues the family's request and arms the reader; called when no exchange is under way.
  virtual void StartExchange(CPortCommunicator& communicator) = 0;
  // The job text of a failed write (some families end it with a full stop, the time-out's not).
  virtual const wchar_t* WriteFailureText() { return NOT_ACCESSIBLE_TEXT; }
  // Whether a status query that waits until done has its answer.
  virtual bool IsQueryAnswered(DWORD dwPoll, DWORD dwDone, const TPrinterStatus&) { return dwPoll == 0 || dwDone != 0; }

private:
  const EStatusQueryWait m_eWait;
  std::unique_ptr<CPortCommunicator> m_pCommunicator;
};
