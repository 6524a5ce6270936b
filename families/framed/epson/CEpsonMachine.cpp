#include "CEpsonMachine.h"

#include "CEpsonCommandSenders.h"
#include "CEpsonPortReader.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <algorithm>

namespace {

bool IsStatus3(const TStatusRequest& request) { return request.m_strResponseType == L"status3"; }

bool HasEntry(const TStatusResult& result, EStatusID eID) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eID](const TStatusEntry& entry) { return entry.m_eID == eID; });
}

// The operation state an entry sets; a later row overrides an earlier one.
struct TOperationRule {
  EStatusID eID;
  EOperationState eState;
};
const TOperationRule OPERATION_RULES[] = {
    {EPSON_OPERATION_ER, OPERATION_OFFLINE}, {EPSON_OPERATION_SP, OPERATION_PRINTING},
    {Printing, OPERATION_PRINTING},          {Online, OPERATION_ONLINE},
    {Paused, OPERATION_PAUSED},              {Busy, OPERATION_BUSY},
    {EPSON_OPERATION_FC, OPERATION_UNKNOWN}, {EPSON_OPERATION_UP, OPERATION_BUSY},
};

EOperationState OperationState(const TStatusRequest& request, const TStatusResult& result) {
  if (request.m_bQuick) return OPERATION_PRINTING;
  EOperationState eState = OPERATION_ONLINE;
  for (const TOperationRule& rule : OPERATION_RULES)
    if (HasEntry(result, rule.eID)) eState = rule.eState;
  return eState;
}

}  // namespace

std::string EEPSON_CSToString(EEPSON_CS eState) { return StateText(eState, {EPSON_STATES(STATE_NAME)}); }

CPortCommunicator* CEpsonMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CEpsonPortReader(pSystem, hPort, pHandler), pHandler);
}

void CEpsonMachine::Line(std::initializer_list<EEPSON_CS> states) {
  for (auto it = states.begin(); it + 1 != states.end(); ++it) Link(*it, *(it + 1), EPSON_Error);
}

void CEpsonMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  m_vecChain.clear();
  if (request.m_bQuick) {
    Line({EPSON_Init, EPSON_StatusError, EPSON_StatusPanelOperation, EPSON_Exit});
    return;
  }
  if (!IsStatus3(request)) {
    Line({EPSON_Init, EPSON_StatusError, EPSON_StatusOperation, EPSON_StatusPanelOperation,
          EPSON_StatusFlagBufferFull, EPSON_StatusColorSemaphoreInk_QIQ, EPSON_StatusColorSemaphoreCleaning_QMN,
          EPSON_StatusWarning, EPSON_Exit});
    return;
  }
  Line({EPSON_Init, EPSON_StatusError, EPSON_StatusOperation, EPSON_StatusPanelOperation, EPSON_StatusFlagBufferFull,
        EPSON_CartridgeInkLevelExpiryKCMY_IC});
  // Level queries a printer may not know do not end the poll: the ink levels fall back from the
  // query with expiry dates to the plain one, and the semaphores follow either way.
  Link(EPSON_CartridgeInkLevelExpiryKCMY_IC, EPSON_StatusColorSemaphoreInk_QIQ, EPSON_CartridgeInkLevelKCMY_IQ);
  Link(EPSON_CartridgeInkLevelKCMY_IQ, EPSON_StatusColorSemaphoreInk_QIQ, EPSON_StatusColorSemaphoreInk_QIQ);
  Link(EPSON_StatusColorSemaphoreInk_QIQ, EPSON_CartridgeCleaningLevelMN, EPSON_Error);
  Link(EPSON_CartridgeCleaningLevelMN, EPSON_StatusColorSemaphoreCleaning_QMN, EPSON_StatusColorSemaphoreCleaning_QMN);
  // The TM printers have no cartridge id query.
  if (request.m_dwBiDirType == BIDIR_TYPE_EPSONTM)
    Line({EPSON_StatusColorSemaphoreCleaning_QMN, EPSON_TotalPrintCount, EPSON_TotalPrintLength, EPSON_Firmware,
          EPSON_StatusWarning, EPSON_Exit});
  else
    Line({EPSON_StatusColorSemaphoreCleaning_QMN, EPSON_TotalPrintCount, EPSON_TotalPrintLength, EPSON_Firmware,
          EPSON_StatusWarning, EPSON_CartridgeIdHZIA, EPSON_Exit});
}

void CEpsonMachine::OnStateDone(TStatusRequest& request, TStatusQueryContext& context, EEPSON_CS, DWORD) {
  // Only the extended report carries consumables; the semaphore replies of the other requests
  // count for their status entries alone.
  if (!IsStatus3(request)) context.m_pResult->m_vecConsumableParameters.clear();
}

void CEpsonMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EEPSON_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  // A printer the engine could not reach stays not accessible, whatever the earlier replies said.
  if (result.m_eOperationState != OPERATION_NOT_ACCESSIBLE) result.m_eOperationState = OperationState(request, result);

  // Each native code once, in the order the entries came; the block has room for 12 and a poll
  // that brings more drops the later ones.
  CStatusBlockWriter writer(status);
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (entry.m_eType != STATUS_TYPE_HIDDEN) writer.AddOnce(static_cast<SHORT>(static_cast<WORD>(entry.m_nNativeCode)));
  status.nStatusCode = writer.Count() > 0 ? status.anNativeCodes[0] : 0;
}

CEpsonMachine::TSender* CEpsonMachine::CreateStateClassFromEnum(EEPSON_CS eState) {
  return RequireStateSender(STATE_SENDER(EPSON_STATES, eState), eState, EEPSON_CSToString,
                            "EpsonMachine", __LINE__, "CEpsonMachine::CreateStateClassFromEnum");
}
