/*
 * Runs the REA JET poll and job chains and folds their results into the printer status. With no
 * job command, a quick poll asks the device status alone. A full poll sets up the API, then asks
 * for device info and production data, and adds cartridge data for the HR type. A job command
 * rebuilds its chain only when asked to. The conversion copies the known status rows into the
 * status codes and sets the operation state.
 */
#include "CReaJetMachine.h"

#include "CReaJetCommandSenders.h"
#include "CReaJetPortReader.h"
#include "CReaJetStreamStates.h"
#include "Exception.h"
#include "ReaJetStatusTable.h"
#include "TPortHandlerClass.h"

#include <algorithm>

std::string ReaJetStateName(int nState) {
  return StateText(static_cast<EREAJET_CS>(nState), {REAJET_STATES(STATE_NAME)});
}

CPortCommunicator* CReaJetMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  auto* pReader = new CReaJetPortReader(pSystem, hPort, pHandler);
  return new CPortCommunicator(pSystem, hPort, 0, pReader, pHandler);
}

// Stream mode is status check type 6 of the handler; with no handler it is off.
bool CReaJetMachine::IsStreamMode() { return m_pHandler && m_pHandler->GetStatusCheckType() == 6; }

// A branching state goes to eOnFound or eOnNotFound according to its sender's result, and a failed
// send always goes to the Error state.
void CReaJetMachine::AddStateTransitions(EREAJET_CS eState, EREAJET_CS eOnFound, EREAJET_CS eOnNotFound) {
  m_vecChain.push_back({eState, {{REAJET_FOUND, eOnFound}, {REAJET_NOT_FOUND, eOnNotFound}, {SENDER_FAILED, REAJET_Error}}});
}

void CReaJetMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  TReaJetStatusResult& data = m_Data;
  if (data.m_dwJobCommand == REAJET_JOB_NONE) {
    m_vecChain.clear();
    if (request.m_bQuick) {
      AddState(REAJET_Status);
    } else {
      AddState(REAJET_APIRead_Status);
      AddState(REAJET_APIInit_Status);
      AddState(REAJET_APIVersion_Status);
      AddState(REAJET_DeviceInfo);
      AddState(REAJET_ProductionData);
      if (request.m_dwBiDirType == REAJET_BIDI_HR) AddState(REAJET_CartridgeData);
    }
    AddState(REAJET_Exit);
    return;
  }
  // A job chain is kept between its steps: the next step goes on where the last one stopped.
  if (!data.m_bRebuild) return;
  // The flag is cleared here, so later calls keep the chain until the flag is set again.
  data.m_bRebuild = 0;
  m_vecChain.clear();
  if (data.m_bApiStart) {
    AddState(REAJET_APIRead);
    AddState(REAJET_APIInit);
    AddState(REAJET_APIVersion);
    // The API start runs only on a rebuild that asks for it; the flag is cleared so the next
    // rebuild skips it.
    data.m_bApiStart = 0;
  }
  if (data.m_dwJobCommand != REAJET_JOB_SELECTJOB) {
    AddState(REAJET_SocketReaJetXml);
    AddState(REAJET_Exit);
    return;
  }
  // A running job is stopped (with one retry) before the new one is set; the new one is set and
  // started, its start confirmed by the event, with one more start when the event does not come.
  AddState(REAJET_IsJobSet);
  // For example, with a job already running the chain goes IsJobSet found, IsJobStarted found,
  // CmdStopJob, IsJobStopped found, CmdSetJob, CmdStartJob, IsNewJobStarted found, Exit.
  AddStateTransitions(REAJET_IsJobSet, REAJET_IsJobStarted, REAJET_CmdSetJob);
  AddStateTransitions(REAJET_IsJobStarted, REAJET_CmdStopJob, REAJET_IsJobStopped);
  AddStateTransitions(REAJET_CmdStopJob, REAJET_IsJobStopped, REAJET_Error);
  AddStateTransitions(REAJET_IsJobStopped, REAJET_CmdSetJob, REAJET_CmdStopJobRetry);
  AddStateTransitions(REAJET_CmdStopJobRetry, REAJET_CmdSetJob, REAJET_Error);
  AddStateTransitions(REAJET_CmdSetJob, REAJET_CmdStartJob, REAJET_Error);
  AddStateTransitions(REAJET_CmdStartJob, REAJET_IsNewJobStarted, REAJET_CmdStartJobRetry);
  AddStateTransitions(REAJET_IsNewJobStarted, REAJET_Exit, REAJET_CmdStartJobRetry);
  AddStateTransitions(REAJET_CmdStartJobRetry, REAJET_Exit, REAJET_Error);
}

CReaJetMachine::TSender* CReaJetMachine::CreateStateClassFromEnum(EREAJET_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { REAJET_STATES(STATE_SENDER_CASE) }
  if (!pSender)
    ThrowException(("Unknown command: " + ReaJetStateName(eState)).c_str(), "ReaJetMachine", __LINE__,
                   "CReaJetMachine::CreateStateClassFromEnum");
  return pSender;
}

void CReaJetMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EREAJET_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  TStatusResult& result = *context.m_pResult;
  WriteSelectedJobName(status, result);
  // Every entry that has a row overwrites the codes, so the last such entry decides them; entries
  // without a row are skipped.
  for (const TStatusEntry& entry : result.m_vecStatus) {
    const TReaJetStatusRow* pRow = FindReaJetStatusRow(entry.m_eID);
    if (!pRow) continue;
    // On a socket command this is the handler's activity word: 2 refuses further job data.
    if (context.m_pStatusWord) *context.m_pStatusWord = static_cast<DWORD>(pRow->nNumber);
    status.nStatusCode = pRow->nNumber;
    // Only the low 16 bits fit the SHORT slot.
    status.anNativeCodes[0] = static_cast<SHORT>(pRow->nNumber & 0xFFFF);
  }
  // An unreachable device keeps its state. Otherwise a quick poll counts as printing, any error
  // entry means offline, a Cleaning entry means busy, and anything else online.
  if (result.m_eOperationState == OPERATION_NOT_ACCESSIBLE) return;
  const auto HasEntry = [&](auto predicate) {
    return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), predicate);
  };
  if (request.m_bQuick)
    result.m_eOperationState = OPERATION_PRINTING;
  else if (HasEntry([](const TStatusEntry& e) { return e.m_eType == STATUS_TYPE_ERROR_FATAL || e.m_eType == STATUS_TYPE_ERROR; }))
    result.m_eOperationState = OPERATION_OFFLINE;
  else if (HasEntry([](const TStatusEntry& e) { return e.m_eID == Cleaning; }))
    result.m_eOperationState = OPERATION_BUSY;
  else
    result.m_eOperationState = OPERATION_ONLINE;
}
