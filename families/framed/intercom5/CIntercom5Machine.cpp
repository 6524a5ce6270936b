/*
 * Builds the Intercom5 query chain for one poll and turns the collected result into the status
 * block. FillCommandStates picks the states by language id, quick flag and response type, and
 * CreateStateClassFromEnum makes each state's sender with a pointer to m_Context. While the poll
 * runs, the senders store the printhead count and print group state in that context. ConvertResult
 * then reads them to write the worst code, the printer codes, the levels (through FillLevels) and
 * the operation state.
 */
#include "CIntercom5Machine.h"

#include "CIntercom5CommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"
#include "TPortHandlerClass.h"

#include <algorithm>
#include <unordered_map>

namespace {

// How much an entry's type weighs when the worst status is chosen.
const std::unordered_map<DWORD, int> g_mapStatusTypeOrder = {
    {STATUS_TYPE_HIDDEN, 1},          {STATUS_TYPE_INFO, 2},  {STATUS_TYPE_WARNING, 3},
    {STATUS_TYPE_WARNING_STOPPED, 4}, {STATUS_TYPE_ERROR, 5}, {STATUS_TYPE_ERROR_FATAL, 6},
};

// A type missing from the map weighs 0, below hidden, so such an entry is never chosen over a
// known one.
int StatusTypeOrder(EStatusType eType) {
  const auto found = g_mapStatusTypeOrder.find(eType);
  return found != g_mapStatusTypeOrder.end() ? found->second : 0;
}

// The printer's own code for "online": the block shows it when the printer reports no alert.
constexpr WORD ONLINE_CODE = 6000;

// The codes use all 20 16-bit slots of the block; the levels of FillLevels are written into the
// last slots over any codes there.
constexpr size_t CODE_SLOTS = CStatusBlockWriter::WIDE_SLOTS;

// The level slots of the printheads: the block has four.
constexpr DWORD LEVEL_PRINTHEADS = 4;

}  // namespace

std::string EIntercom5_CSToString(EIntercom5_CS eState) {
  // A value outside the list shows as an unsigned number.
  if (eState < IC5_Exit || eState > IC5_Error) return "Unknown: " + std::to_string(static_cast<uint32_t>(eState));
  return StateText(eState, {IC5_STATES(STATE_NAME)});
}

// A strict comparison: entries of equal weight compare false both ways, which lets ConvertResult's
// scan prefer the later one.
bool CompareStatusEntryOrder(const TStatusEntry& a, const TStatusEntry& b) {
  return StatusTypeOrder(a.m_eType) < StatusTypeOrder(b.m_eType);
}

CPortCommunicator* CIntercom5Machine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  auto pReader = std::make_unique<CIComm5PortReader>(pSystem, hPort, pHandler);
  return new CPortCommunicator(pSystem, hPort, 0, pReader.release(), pHandler);
}

// A SENDER_STAY result means the state has not finished, so the handler's step count only moves
// when a state ends.
void CIntercom5Machine::OnStateDone(TStatusRequest&, TStatusQueryContext&, EIntercom5_CS, DWORD dwResult) {
  if (dwResult != SENDER_STAY && m_pHandler) m_pHandler->OnStatusStepDone();
}

// Example: IC5_InkLevelHead1 (3) with nCount 4 gives entries 3 to 6; 3, 4 and 5 go on to 4, 5 and
// 6 on result 3, while 6 has only the done and failed transitions.
void CIntercom5Machine::AddPrintheadStates(EIntercom5_CS eFirst, int nCount, EIntercom5_CS eAfter) {
  AddState(eFirst);
  for (int i = 0; i < nCount; ++i) {
    const auto eState = static_cast<EIntercom5_CS>(eFirst + i);
    TChainEntry entry{eState, {{SENDER_DONE, eAfter}, {SENDER_FAILED, m_eFailTarget}}};
    if (i + 1 < nCount) entry.vecNext.emplace_back(SENDER_MORE_PRINTHEADS, static_cast<EIntercom5_CS>(eState + 1));
    m_vecChain.push_back(entry);
  }
}

// The chain is rebuilt on every poll; a language id other than the three Intercom5 ones leaves it
// empty.
void CIntercom5Machine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  m_vecChain.clear();
  const DWORD dwBiDirType = request.m_dwBiDirType;
  if (dwBiDirType != BIDIR_TYPE_IC5 && dwBiDirType != BIDIR_TYPE_IC5CIJ && dwBiDirType != BIDIR_TYPE_IC5CX) return;
  // A quick poll asks only for alerts: active alerts on the ink-jet printers and group alerts
  // otherwise, then exits.
  if (request.m_bQuick) {
    AddState(dwBiDirType == BIDIR_TYPE_IC5CIJ ? IC5_ActiveAlerts : IC5_GroupAlerts);
    AddState(IC5_Exit);
    return;
  }
  // Only the exact response type "status3" adds the longer queries; any other value gives the
  // short chain.
  const bool bFull = request.m_strResponseType == L"status3";
  switch (dwBiDirType) {
    case BIDIR_TYPE_IC5:
      AddState(IC5_NumberOfPrintheads);
      AddPrintheadStates(IC5_InkLevelHead1, 4, IC5_GroupAlerts);
      if (!bFull) break;
      AddPrintheadStates(IC5_PrintGroupStatusHead1, 4, IC5_Firmware);
      AddState(IC5_LabelInfo);
      AddState(IC5_OeeStats);
      AddPrintheadStates(IC5_PrintCountPer10mlsHead1, 4, IC5_Exit);
      // The full thermal chain returns here instead of falling to the trailing IC5_Exit, because
      // its last printhead states already lead to IC5_Exit.
      return;
    case BIDIR_TYPE_IC5CIJ:
      AddState(IC5_ActiveAlerts);
      AddState(IC5_InkLevelAx);
      AddState(IC5_MakeupLevelAx);
      if (!bFull) break;
      for (EIntercom5_CS eState : {IC5_FirmwareAx, IC5_LabelInfoAx, IC5_OeeStatsAx, IC5_InkNameAx, IC5_MakeupNameAx,
                                   IC5_RemainingInkTimeAx, IC5_RemainingMakeupTimeAx})
        AddState(eState);
      break;
    case BIDIR_TYPE_IC5CX:
      AddState(IC5_BulkInkInfo);
      AddState(IC5_GroupAlerts);
      if (!bFull) break;
      AddState(IC5_NumberOfPrintheads);
      AddPrintheadStates(IC5_PrintGroupStatusHead1, 2, IC5_Firmware);
      AddState(IC5_LabelInfo);
      AddState(IC5_OeeStats);
      break;
  }
  AddState(IC5_Exit);
}

CIntercom5Machine::TSender* CIntercom5Machine::CreateStateClassFromEnum(EIntercom5_CS eState) {
  TIntercom5Context* p = &m_Context;
  constexpr int32_t NONE = CIntercom5Common::NO_PRINTHEAD;
  return RequireStateSender(STATE_SENDER(IC5_STATES, eState), eState, EIntercom5_CSToString,
                            "Intercom5Machine", __LINE__, "CIntercom5Machine::CreateStateClassFromEnum");
}

void CIntercom5Machine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EIntercom5_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  m_eWorstType = STATUS_TYPE_HIDDEN;
  DWORD nSlot = 0;
  // With no entry reported, the block shows the online code in slot 0; the code loop below then
  // writes nothing.
  if (result.m_vecStatus.empty()) {
    status.nStatusCode = ONLINE_CODE;
    CStatusBlockWriter::WriteWideSlot(status, nSlot++, ONLINE_CODE);
  } else {
    // The worst entry; of equally bad ones, the last the printer reported.
    const TStatusEntry* pWorst = &result.m_vecStatus.front();
    for (const TStatusEntry& entry : result.m_vecStatus)
      if (!CompareStatusEntryOrder(entry, *pWorst)) pWorst = &entry;
    m_eWorstType = pWorst->m_eType;
    status.nStatusCode = static_cast<LONG>(pWorst->m_nNativeCode);
  }
  // At most CODE_SLOTS codes are written; later entries are dropped, and each code is cut to 16
  // bits.
  for (const TStatusEntry& entry : result.m_vecStatus) {
    if (nSlot >= CODE_SLOTS) break;
    CStatusBlockWriter::WriteWideSlot(status, nSlot++, static_cast<WORD>(entry.m_nNativeCode));
  }
  // The levels are filled after the codes so they overwrite any codes in the last slots.
  FillLevels(request, result, status);

  if (result.m_eOperationState == OPERATION_NOT_ACCESSIBLE) return;
  // A quick poll reports printing whatever its alerts were.
  if (request.m_bQuick) {
    result.m_eOperationState = OPERATION_PRINTING;
    return;
  }
  const bool bError = m_eWorstType == STATUS_TYPE_ERROR || m_eWorstType == STATUS_TYPE_ERROR_FATAL;
  result.m_eOperationState = bError ? OPERATION_OFFLINE : OPERATION_ONLINE;
  // A running print group counts for more than the alerts: the printer prints.
  const int32_t nPrintGroupState = m_Context.m_nPrintGroupState;
  // The value -1 (no printhead reported) and values above 3 keep the state the alerts gave.
  if (nPrintGroupState >= 0 && nPrintGroupState <= 2) result.m_eOperationState = OPERATION_ONLINE;
  if (nPrintGroupState == 3) result.m_eOperationState = OPERATION_OFFLINE;
}

// Example: a level of 75 gives 30075; a consumable whose parameter is not Level gives 29995.
WORD CIntercom5Machine::LevelOrUnknown(const TStatusResult& result, EConsumableID eConsumable) const {
  const TConsumableParameter level = result.GetConsumableLevel(eConsumable);
  if (level.m_eParameter != Level) return static_cast<WORD>(m_dwLevelUnknown);
  return static_cast<WORD>(m_dwLevelBase + level.m_value.m_nValue);
}

void CIntercom5Machine::FillLevels(const TStatusRequest& request, const TStatusResult& result,
                                   TPrinterStatus& status) {
  switch (request.m_dwBiDirType) {
    case BIDIR_TYPE_IC5: {
      // Without a reported printhead count the level slots are left as the codes wrote them.
      if (m_Context.m_byPrintheadCount == TIntercom5Context::NO_PRINTHEAD_COUNT) return;
      // The printheads' levels fill the last slots, the first printhead leftmost; the slots in
      // front of them are unknown. A printer with more printheads shows the first four.
      const DWORD nCount = std::min<DWORD>(m_Context.m_byPrintheadCount, LEVEL_PRINTHEADS);
      // Example with slot 19 and a count of 2: printheads 1 and 2 go to slots 18 and 19, and slots
      // 16 and 17 get the unknown value. A count of 0 marks slots 16 to 19 unknown.
      const DWORD nFirstSlot = m_dwLevelSlot + 1 - LEVEL_PRINTHEADS;
      for (DWORD i = 1; i <= LEVEL_PRINTHEADS; ++i) {
        if (i <= nCount)
          CStatusBlockWriter::WriteWideSlot(status, m_dwLevelSlot - nCount + i,
                                            LevelOrUnknown(result, PrintheadCartridge(i)));
        else
          CStatusBlockWriter::WriteWideSlot(status, nFirstSlot - 1 + i - nCount, static_cast<WORD>(m_dwLevelUnknown));
      }
      return;
    }
    case BIDIR_TYPE_IC5CX:
      // The bulk ink level goes to the last slot, or the unknown value when no level was reported.
      CStatusBlockWriter::WriteWideSlot(status, m_dwLevelSlot, LevelOrUnknown(result, Ink));
      return;
    case BIDIR_TYPE_IC5CIJ:
      // Only the levels the printer reported; the slots keep what they hold otherwise.
      for (const auto& [eConsumable, dwSlot] : {std::pair{Ink, m_dwLevelSlot}, {Solvent, m_dwSecondLevelSlot}})
        if (result.GetConsumableLevel(eConsumable).m_eParameter == Level)
          CStatusBlockWriter::WriteWideSlot(status, dwSlot, LevelOrUnknown(result, eConsumable));
      return;
  }
}
