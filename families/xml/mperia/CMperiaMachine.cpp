/*
 * Runs an Mperia poll as a chain of query states and folds their results into the printer status
 * block. A quick poll asks only the installation status, and when that state is done the handler
 * is told to reopen the job's document. A full poll adds the ink, message, counter and firmware
 * queries. Afterwards the native codes, the ink level and the selected job name are copied out,
 * and an operation state is picked from the entries.
 */
#include "CMperiaMachine.h"

#include "CMperiaBatchPrintCount.h"
#include "CMperiaFirmware.h"
#include "CMperiaInkLevels.h"
#include "CMperiaInstStatus.h"
#include "CMperiaJobName.h"
#include "CMperiaPortReader.h"
#include "Exception.h"
#include "TPortHandlerClass.h"

#include <algorithm>

namespace {

bool HasType(const TStatusResult& result, EStatusType eType) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eType](const TStatusEntry& entry) { return entry.m_eType == eType; });
}

}  // namespace

std::string EMPERIA_CSToString(EMPERIA_CS eState) { return StateText(eState, {MPERIA_STATES(STATE_NAME)}); }

CPortCommunicator* CMperiaMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CMperiaPortReader(pSystem, hPort, pHandler), pHandler);
}

void CMperiaMachine::OnStateDone(TStatusRequest& request, TStatusQueryContext&, EMPERIA_CS eState, DWORD) {
  if (request.m_bQuick && eState == MPERIA_InstStatus && m_pHandler) m_pHandler->OnStatusStepDone();
}

void CMperiaMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // The chain is rebuilt on every poll, so a quick poll never runs the longer chain a full poll
  // built before it.
  m_vecChain.clear();
  AddState(MPERIA_InstStatus);
  if (!request.m_bQuick)
    for (EMPERIA_CS eState :
         {MPERIA_InkLevels, MPERIA_JobName, MPERIA_TotalPrintCount, MPERIA_BatchPrintCount, MPERIA_FirmwareVersion})
      AddState(eState);
  AddState(MPERIA_Exit);
}

CMperiaMachine::TSender* CMperiaMachine::CreateStateClassFromEnum(EMPERIA_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { MPERIA_STATES(STATE_SENDER_CASE) }
  // When the case for a state makes no sender, the poll stops with an exception that names the
  // state.
  if (!pSender)
    ThrowException(("Unknown command: " + EMPERIA_CSToString(eState)).c_str(), "MperiaMachine", __LINE__,
                   "CMperiaMachine::CreateStateClassFromEnum");
  return pSender;
}

void CMperiaMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EMPERIA_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  TStatusResult& result = *context.m_pResult;
  // The controller's own codes, in the order reported; the block holds the first twelve.
  size_t nSlot = 0;
  for (const TStatusEntry& entry : result.m_vecStatus) {
    if (nSlot == PRINTER_STATUS_NATIVE_CODES) break;
    status.anNativeCodes[nSlot++] = static_cast<SHORT>(entry.m_nNativeCode);
  }
  // The status code is the first entry made; the InstStatus tables make errors before warnings, so
  // an error wins over a warning.
  status.nStatusCode = status.anNativeCodes[0];
  // The ink level goes as the plain percentage into the last level slot, where the status
  // application of these controllers reads it.
  const TConsumableParameter ink = result.GetConsumableLevel(Ink);
  // Only an Ink level held as an integer is written; in any other case the slot is not touched.
  if (ink.m_eConsumable == Ink && ink.m_value.m_eValueType == VALUE_TYPE_INTEGER)
    status.awLevels[PRINTER_STATUS_LEVELS - 1] = static_cast<WORD>(ink.m_value.m_nValue);
  WriteSelectedJobName(status, result);

  // An unreachable controller keeps its state. Otherwise a quick poll is taken as printing, any
  // error or fatal error entry means offline, a Cleaning entry means busy, and anything else
  // online.
  if (result.m_eOperationState == OPERATION_NOT_ACCESSIBLE) return;
  if (request.m_bQuick)
    result.m_eOperationState = OPERATION_PRINTING;
  else if (HasType(result, STATUS_TYPE_ERROR_FATAL) || HasType(result, STATUS_TYPE_ERROR))
    result.m_eOperationState = OPERATION_OFFLINE;
  else if (std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                       [](const TStatusEntry& entry) { return entry.m_eID == Cleaning; }))
    result.m_eOperationState = OPERATION_BUSY;
  else
    result.m_eOperationState = OPERATION_ONLINE;
}
