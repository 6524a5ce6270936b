/*
 * Drives the Koenig & Bauer poll. FillCommandStates queues the status query, adds the firmware and
 * counters queries for a full status, and ends with the exit state. CreateStateClassFromEnum
 * builds each query's sender. ConvertResult then ranks the collected message numbers to fill the
 * status block and, unless the port was not accessible, derives the operation state from the
 * entries.
 */
#include "CKoenigBauerMachine.h"

#include "CKBACounters.h"
#include "CKBAFirmware.h"
#include "CKBAPortReader.h"
#include "CKBAStatus.h"
#include "Exception.h"

#include <algorithm>

const std::unordered_map<DWORD, int> g_mapKBAMessageSeverity = {
    {0, 1},  {1, 1},  {2, 1},  {3, 1},                                  // ready, printing
    {6, 2},  {7, 2},  {9, 2},  {10, 2}, {16, 2}, {17, 2}, {18, 2},     // warnings, distances
    {4, 3},  {5, 3},  {8, 3},                                           // errors
    {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4},                        // not ready: the printer stopped
};

namespace {

// A message the map does not hold ranks below every known one.
int Severity(DWORD nMessage) {
  const auto entry = g_mapKBAMessageSeverity.find(nMessage);
  return entry != g_mapKBAMessageSeverity.end() ? entry->second : 0;
}

bool HasEntry(const TStatusResult& result, EStatusID eID) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eID](const TStatusEntry& entry) { return entry.m_eID == eID; });
}

bool HasType(const TStatusResult& result, EStatusType eType) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eType](const TStatusEntry& entry) { return entry.m_eType == eType; });
}

// The checks run in order, so any error entry makes the printer offline even when a ready flag is
// set. Without a ready flag, printing wins over the distance flags, and everything else is
// offline.
EOperationState OperationState(const TStatusResult& result) {
  if (HasType(result, STATUS_TYPE_ERROR_FATAL) || HasType(result, STATUS_TYPE_ERROR)) return OPERATION_OFFLINE;
  // A ready printer counts as online even while it prints.
  if (HasEntry(result, KBA_ControllerReady) || HasEntry(result, KBA_PrintServerReady)) return OPERATION_ONLINE;
  if (HasEntry(result, Printing)) return OPERATION_PRINTING;
  if (result.m_vecStatus.empty()) return OPERATION_OFFLINE;
  if (HasEntry(result, KBA_PrintDistanceActive) || HasEntry(result, KBA_Distance1Active) ||
      HasEntry(result, KBA_Distance2Active))
    return OPERATION_BUSY;
  return OPERATION_OFFLINE;
}

}  // namespace

std::string EKBA_CSToString(EKBA_CS eState) { return StateText(eState, {KBA_STATES(STATE_NAME)}); }

CPortCommunicator* CKoenigBauerMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CKBAPortReader(pSystem, hPort, pHandler), pHandler);
}

void CKoenigBauerMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // Only a non-quick request asking for "status3" gets the firmware and counters queries.
  const bool bFullStatus = !request.m_bQuick && request.m_strResponseType == L"status3";
  // The chain is rebuilt on each poll, so no state from an earlier poll carries over.
  m_vecChain.clear();
  AddState(KBA_Status);
  if (bFullStatus) {
    AddState(KBA_Firmware);
    AddState(KBA_Counters);
  }
  AddState(KBA_Exit);
}

CKoenigBauerMachine::TSender* CKoenigBauerMachine::CreateStateClassFromEnum(EKBA_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { KBA_STATES(STATE_SENDER_CASE) }
  // A state for which the case creates no sender leaves pSender null and throws.
  if (!pSender)
    ThrowException(("Unknown command: " + EKBA_CSToString(eState)).c_str(), "KoenigBauerMachine", __LINE__,
                   "CKoenigBauerMachine::CreateStateClassFromEnum");
  return pSender;
}

void CKoenigBauerMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, EKBA_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  TStatusResult& result = *context.m_pResult;
  int nHighest = 0;
  // Example, with room for three codes: messages 2, 11 and 6 have severities 2, 4 and 2. First 2
  // takes slot 0. Then 11 outranks it, so the 2 moves to slot 1 and 11 takes slot 0. Then 6 fills
  // slot 2, giving codes 11, 2, 6 and status code 11. If every message ranks 0, the status code is
  // left as it was.
  for (size_t i = 0; i < result.m_vecStatus.size(); ++i) {
    const DWORD nMessage = result.m_vecStatus[i].m_nNativeCode;
    const int nSeverity = Severity(nMessage);
    const bool bInList = i < PRINTER_STATUS_NATIVE_CODES;
    if (nSeverity > nHighest) {
      // The message in front makes room; behind the list's end there is none, and it is dropped.
      if (bInList) status.anNativeCodes[i] = status.anNativeCodes[0];
      status.anNativeCodes[0] = static_cast<SHORT>(nMessage);
      status.nStatusCode = static_cast<SHORT>(nMessage);
      nHighest = nSeverity;
    } else if (bInList) {
      status.anNativeCodes[i] = static_cast<SHORT>(nMessage);
    }
  }
  // A port already marked not accessible keeps that state.
  if (result.m_eOperationState == OPERATION_NOT_ACCESSIBLE) return;
  result.m_eOperationState = OperationState(result);
}
