#pragma once
// The port handler of a polled family: it embeds the family's state machine C and drives it, as a
// full query that runs the chain from Init to its end within a time limit (the status
// application's request), or one state per call while a job prints.

#include "Log.h"
#include "StateMachine.h"
#include "System.h"
#include "TPortHandlerClass.h"

#include <algorithm>
#include <memory>

template <class C>
class TPortHandlerClassMachine : public TPortHandlerClassContainer {
public:
  TPortHandlerClassMachine(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
      : TPortHandlerClassContainer(pPortState, pSystem, pContext) {}

  // The job holds the port: the chain starts afresh on the job's communicator.
  DWORD OnStartDocument() override {
    BeforeStartDocument();
    if (!m_pPortCommunicator) {
      Communicator();
      OnCommunicatorCreated(*m_pPortCommunicator);
    }
    SetCommunicator(*m_pPortCommunicator);
    m_Machine.Restart(this);
    return TPortHandlerClassContainer::OnStartDocument();
  }

  DWORD OpenPort(LPCWSTR pPortName, LPCWSTR pPrinterName, const TPortMonitorTable* pPortMonitor, DWORD dwReserved,
                 HANDLE hPort, CRITICAL_SECTION* pContextLock, HANDLE hMonitorPort) override {
    m_Machine.Restart(this);
    return TPortHandlerClassContainer::OpenPort(pPortName, pPrinterName, pPortMonitor, dwReserved, hPort,
                                                pContextLock, hMonitorPort);
  }

  BOOL EndDocument() override {
    // An exchange the job left open is abandoned: the job's last command and its end-of-job
    // status ask afresh.
    if (m_pPortCommunicator && m_pPortCommunicator->Reader().IsArmed() && m_pPortCommunicator->Writer().IsPending())
      m_pPortCommunicator->Reset();
    return TPortHandlerClassContainer::EndDocument();
  }

  // Whatever those left awaited goes with the job, and the chain starts again at Init. A request
  // still awaiting its reply says the printer was not reached; a chain cut short after answered
  // steps keeps what the printer answered.
  bool AbandonExchanges() override {
    const bool bUnanswered = m_pPortCommunicator && m_pPortCommunicator->Abandon();
    m_Machine.Restart(this);
    return TPortHandlerClassContainer::AbandonExchanges() || bUnanswered;
  }

  // A query runs its chain to the end: what it read is the printer's whole status.
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD) override {
    return RunQueryChain(request, context);
  }

  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override {
    if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
      *context.m_pCheckResult = 1;
      return 1;
    }
    CPortCommunicator& communicator = Communicator();
    communicator.Reader().m_nTimeout = ReadTimeout(request, 1);
    // The steps of one job-time chain add up to one status, as a query's steps do: a later step
    // whose reply names no status (a panel state, an extra word) leaves the error or warning an
    // earlier step read, instead of turning it into "ready".
    if (m_Machine.m_eCurrentState == m_Machine.m_eInitState) m_resultOfChain = TStatusResult{};
    context.m_pResult->Append(m_resultOfChain);
    // The family's conversion writes what its replies found into a block that starts as a query's
    // does: replies that name nothing wrong read 0, as they do in a query.
    context.m_pStatus->nStatusCode = 0;
    DWORD dwAnswer;
    try {
      dwAnswer = m_Machine.RunStep(request, context, communicator);
    } catch (...) {
      m_Machine.Restart(this);
      communicator.Reset();
      context.m_pResult->m_eOperationState = OPERATION_NOT_ACCESSIBLE;
      dwAnswer = STEP_ERROR;
    }
    m_resultOfChain = dwAnswer == STEP_CONTINUE ? *context.m_pResult : TStatusResult{};
    // A step whose request is still awaited (or that asked nothing) learnt nothing of the printer:
    // the block says so, and the status stays what the printer last gave.
    const bool bLearnt = dwAnswer == STEP_ERROR || m_Machine.m_bReplied;
    if (dwAnswer == STEP_CONTINUE) {
      // What the chain read so far may still lack what a later step reads (a panel's state, an
      // extra status word): it takes the place of the stored status, whichever chain or query
      // stored it, only where it reads worse. Otherwise it tells nothing yet, and the chain's end
      // stores the whole status.
      if (bLearnt && ReadsWorseThanStored(*context.m_pStatus, *context.m_pResult))
        KeepCheckedResult(*context.m_pResult);
      else
        context.m_pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS;
      *context.m_pCheckResult = 0;
      *context.m_pCallResult = 1;
      SetJobStatusFromResult(*context.m_pResult);
      return 1;
    }
    if (!bLearnt) context.m_pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS;
    *context.m_pCheckResult = 1;
    if (m_dwStatusCheckType != STATUS_CHECK_REPORT_ONLY) {
      // What the printer reported decides whether the job goes on: a stopping warning holds it, an
      // error (or a printer that was not reached) fails it.
      const TStatusResult& result = *context.m_pResult;
      const EOveralllStatus eOverall = GetOverallStatus(result);
      if (eOverall == OVERALL_WARNING &&
          std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                      [](const TStatusEntry& entry) { return entry.m_eType == STATUS_TYPE_WARNING_STOPPED; }))
        *context.m_pCheckResult = 0;
      if (eOverall == OVERALL_ERROR) {
        *context.m_pStatusWord = ACTIVITY_PRINTER_ERROR;
        *context.m_pCheckResult = 0;
      }
    } else {
      *context.m_pStatusWord = ACTIVITY_IDLE;
    }
    if (dwAnswer == STEP_ERROR) {
      context.m_pStatus->anNativeCodes[0] = -1;
      context.m_pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
      context.m_pResult->AddStatusCode(NotAccessible);
      *context.m_pStatusWord = ACTIVITY_PRINTER_ERROR;
    }
    // A chain that ended with the printer's answer (or without reaching it) read its whole status.
    KeepCheckedResult(*context.m_pResult);
    SetJobStatusFromResult(*context.m_pResult);
    return 1;
  }

  // The reader's overall time-out for a query, or 0xFFFFFFFF for the default 20000 ms.
  virtual DWORD GetTimeout(TStatusRequest& request, DWORD dwJobTime) = 0;
  // What the family resets for a job before its chain restarts.
  virtual void BeforeStartDocument() {}
  virtual void OnCommunicatorCreated(CPortCommunicator&) {}
  virtual void SetCommunicator(CPortCommunicator&) {}

protected:
  CPortCommunicator& Communicator() {
    if (!m_pPortCommunicator)
      m_pPortCommunicator.reset(m_Machine.CreatePortCommunicator(&System(), m_hPort, this));
    return *m_pPortCommunicator;
  }

  DWORD m_dwStatusTimeLimit = 120000;
  C m_Machine;
  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  TStatusResult m_resultKept;

private:
  TStatusResult m_resultOfChain;  // what the steps of the job-time chain under way have read

  // The status query: the chain from Init to its end, within the status time limit.
  DWORD RunQueryChain(TStatusRequest& request, TStatusQueryContext& context) {
    LogValue("m_dwBiDirType", static_cast<int>(GetId()));
    LogValue("dwBiDirType", static_cast<int>(request.m_dwBiDirType));
    m_Machine.Restart(this);
    CPortCommunicator& communicator = Communicator();
    communicator.Reader().m_nTimeout = ReadTimeout(request, 0);
    context.m_pResult->Append(m_resultKept);
    const DWORD dwStart = System().GetTickCount();
    try {
      for (;;) {
        const DWORD dwAnswer = m_Machine.RunStep(request, context, communicator);
        if (System().GetTickCount() - dwStart > m_dwStatusTimeLimit) {
          communicator.Reset();
          MarkNotAccessible(context);
          return 1;
        }
        if (dwAnswer == STEP_ERROR) MarkNotAccessible(context);
        if (dwAnswer != STEP_CONTINUE) return 1;
      }
    } catch (...) {
      // A sender, the machine or the communicator failed: the printer counts as not reached, and
      // the next query starts afresh.
      m_Machine.Restart(this);
      communicator.Reset();
      context.m_pResult->AddStatusCode(NotAccessible);
      MarkNotAccessible(context);
      return 1;
    }
  }

  int ReadTimeout(TStatusRequest& request, DWORD dwJobTime) {
    const DWORD dwTimeout = GetTimeout(request, dwJobTime);
    return dwTimeout == 0xFFFFFFFF ? DEFAULT_READ_TIMEOUT_MS : static_cast<int>(dwTimeout);
  }
  static void MarkNotAccessible(TStatusQueryContext& context) {
    context.m_pResult->m_eOperationState = OPERATION_NOT_ACCESSIBLE;
    context.m_pStatus->anNativeCodes[0] = -1;
    context.m_pStatus->nStatusCode = STATUS_CODE_NO_ANSWER;
  }
};
