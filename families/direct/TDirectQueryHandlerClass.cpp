/*
 * Runs the request and reply cycle shared by the direct-query families. StepExchange creates the
 * communicator on first use, starts the family's request only when none is pending, and turns one
 * send and read pass into Waiting, Reply or Failed; the families' PollStatus builds on it.
 * GetStatusFromPrinter steps once or loops according to m_eWait, and RequestStatus polls once. A
 * one-step query left waiting resets the exchange, so no stale reply is read later.
 */
#include "TDirectQueryHandlerClass.h"

#include "JSONDocument.h"
#include "StatusResult.h"

TDirectQueryHandlerClass::TDirectQueryHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext,
                                                   EStatusQueryWait eWait)
    : TPortHandlerClass(pPortState, pSystem, pContext), m_eWait(eWait) {}

TDirectQueryHandlerClass::~TDirectQueryHandlerClass() = default;

bool TDirectQueryHandlerClass::AbandonExchanges() {
  // Abandon is called into a local first so that it runs even when the base call returns true,
  // which a single || would have short-circuited.
  const bool bUnanswered = m_pCommunicator && m_pCommunicator->Abandon();
  return TPortHandlerClass::AbandonExchanges() || bUnanswered;
}

DWORD TDirectQueryHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD, DWORD) {
  DWORD dwDone = 0, dwPoll;
  // With OneStep the body runs once; with UntilDone it repeats until IsQueryAnswered, by default
  // until PollStatus returns 0 or sets dwDone.
  do {
    dwPoll = PollStatus(pStatus, nullptr, dwDone);
  } while (m_eWait == EStatusQueryWait::UntilDone && !IsQueryAnswered(dwPoll, dwDone, *pStatus));
  // A reply not read within the one step is given up; the reset keeps the next query from reading
  // this request's answer.
  if (m_eWait == EStatusQueryWait::OneStep && IsExchangeUnderWay()) {
    m_pCommunicator->Reset();
    WriteNotReached(*pStatus);
  }
  *pStatusWord = static_cast<DWORD>(pStatus->nStatusCode);
  return dwPoll;
}

DWORD TDirectQueryHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD* pdwActivity, BYTE,
                                              DWORD* pdwResult) {
  DWORD dwDone = 0;
  const DWORD dwPoll = PollStatus(pStatus, pdwActivity, dwDone);
  if (pdwResult) *pdwResult = dwDone;
  return dwPoll;
}

CPortCommunicator& TDirectQueryHandlerClass::Communicator() {
  if (!m_pCommunicator)
    m_pCommunicator =
        std::make_unique<CPortCommunicator>(m_pSystem.get(), m_hPort, 0, CreatePortReader(), this);
  return *m_pCommunicator;
}

bool TDirectQueryHandlerClass::IsExchangeUnderWay() const {
  return m_pCommunicator && m_pCommunicator->Reader().IsArmed() && m_pCommunicator->Writer().IsPending();
}

EExchangeStep TDirectQueryHandlerClass::StepExchange(TPrinterStatus* pStatus, std::string& strFrame,
                                                     EStepReport eReport) {
  CPortCommunicator& communicator = Communicator();
  if (!IsExchangeUnderWay()) {
    communicator.Reset();  // a half-started exchange is dropped, never queued twice
    StartExchange(communicator);
  }
  const bool bReport = eReport == EStepReport::Report;
  // Report and BlockOnly both write -1 on failure; only Report sets job texts.
  const bool bMarkBlock = eReport != EStepReport::Quiet;
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      if (bReport) SetJobStatusText(IN_PROGRESS_TEXT);
      return EExchangeStep::Waiting;
    case COMM_COMPLETE:
      strFrame = communicator.GetResponse(true);
      return EExchangeStep::Reply;
    case COMM_SEND_FAILED:
      SetLastError(ERROR_WRITE_FAULT);
      if (bReport) SetJobStatusText(WriteFailureText());
      break;
    default:
      SetLastError(ERROR_READ_FAULT);
      if (bReport) SetJobStatusText(NOT_ACCESSIBLE_TEXT);
      break;
  }
  if (bMarkBlock && pStatus) WriteNotReached(*pStatus);
  return EExchangeStep::Failed;
}

EExchangeStep TDirectQueryHandlerClass::StepExchangeIfBidirectional(TPrinterStatus* pStatus, std::string& strFrame) {
  // On a port without bidirectional support the step is a Reply with an empty frame, so callers
  // have to check the frame's length.
  if (IsBiDirPort(m_strPortName.c_str(), GetId())) return StepExchange(pStatus, strFrame);
  if (pStatus) WriteNotBidirectional(*pStatus);
  strFrame.clear();
  return EExchangeStep::Reply;
}
