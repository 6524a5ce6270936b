/*
 * Runs an ECBP status poll. FillCommandStates picks the chain of query states for the request, and
 * each state's sender fills the TStatusResult in the query context. ConvertResult then turns the
 * collected entries into the printer status block and the operation state.
 */
#include "CECBPMachine.h"

#include "../intercom5/CIntercom5Machine.h"
#include "CECBPCommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <algorithm>

namespace {

// Only these two types count as errors. An entry of any other type leaves a non-quick poll online.
bool IsErrorType(EStatusType eType) { return eType == STATUS_TYPE_ERROR_FATAL || eType == STATUS_TYPE_ERROR; }

}  // namespace

std::string EMarkemImaje_CSToText(EMarkemImaje_CS eState) { return StateText(eState, {ECBP_STATES(STATE_NAME)}); }

CPortCommunicator* CECBPMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return CreateECBPCommunicator(pSystem, hPort, pHandler);
}

void CECBPMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // Only a non-quick "status3" request gets the full chain: Status, JobInfo, BatchPrintCount,
  // InkInfo, SolventInfo, Exit. Every other request polls Status, then Exit. The chain is cleared
  // first so that the previous poll's states are not kept.
  const bool bFull = request.m_strResponseType == L"status3" && !request.m_bQuick;
  m_vecChain.clear();
  AddState(ECBP_CS_Status);
  if (bFull) {
    AddState(ECBP_CS_JobInfo);
    AddState(ECBP_CS_BatchPrintCount);
    AddState(ECBP_CS_InkInfo);
    AddState(ECBP_CS_SolventInfo);
  }
  AddState(ECBP_CS_Exit);
}

CECBPMachine::TSender* CECBPMachine::CreateStateClassFromEnum(EMarkemImaje_CS eState) {
  return RequireStateSender(STATE_SENDER(ECBP_STATES, eState), eState, EMarkemImaje_CSToText,
                            "MarkemImajeECBPMachine", __LINE__, "CECBPMachine::CreateStateClassFromEnum");
}

void CECBPMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EMarkemImaje_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  const std::vector<TStatusEntry>& vecEntries = result.m_vecStatus;
  if (!vecEntries.empty()) {
    // The most severe entry; of several equally severe, the one added last.
    const TStatusEntry* pWorst = &vecEntries.front();
    for (const TStatusEntry& entry : vecEntries)
      if (!CompareStatusEntryOrder(entry, *pWorst)) pWorst = &entry;
    status.nStatusCode = static_cast<LONG>(pWorst->m_nNativeCode);
  }
  // This family reports no levels, so its codes may run on into the level slots.
  for (DWORD nSlot = 0; nSlot < vecEntries.size() && nSlot < CStatusBlockWriter::WIDE_SLOTS; ++nSlot)
    CStatusBlockWriter::WriteWideSlot(status, nSlot, static_cast<WORD>(vecEntries[nSlot].m_nNativeCode));
  WriteSelectedJobName(status, result);
  // A coder found not accessible keeps that state. Otherwise a quick poll always reports printing,
  // and a full poll reports offline when any entry is an error.
  if (result.m_eOperationState == OPERATION_NOT_ACCESSIBLE) return;
  if (request.m_bQuick)
    result.m_eOperationState = OPERATION_PRINTING;
  else
    result.m_eOperationState =
        std::any_of(vecEntries.begin(), vecEntries.end(), [](const TStatusEntry& e) { return IsErrorType(e.m_eType); })
            ? OPERATION_OFFLINE
            : OPERATION_ONLINE;
}
