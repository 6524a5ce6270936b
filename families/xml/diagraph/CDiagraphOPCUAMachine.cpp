/*
 * Drives a Diagraph OPC UA poll. FillCommandStates lists the queries, CreateStateClassFromEnum
 * makes the sender of each, and the shared response reader frames every reply. ConvertResult then
 * writes the collected entries and consumable levels into the printer status block. The log given
 * to CreatePortCommunicator is kept in the machine data for the consumables parser to use.
 */
#include "CDiagraphOPCUAMachine.h"

#include "CDiagraphOPCUACommandSenderConfiguration.h"
#include "CDiagraphOPCUACommandSenderConsumables.h"
#include "CDiagraphOPCUACommandSenderStatus.h"
#include "CDiagraphOPCUAResponseReader.h"
#include "Exception.h"

namespace {

constexpr WORD LEVEL_UNKNOWN = 10101;
constexpr WORD LEVEL_BASE = 10000;

// The status code a known operation state gives; unknown leaves the first status number.
bool StatusCodeOfState(EOperationState eState, LONG& nCode) {
  // Any other state returns false, and ConvertResult leaves nStatusCode as it was.
  switch (eState) {
    case OPERATION_BUSY:
      nCode = -5;
      return true;
    case OPERATION_OFFLINE:
      nCode = 52;
      return true;
    case OPERATION_ONLINE:
      nCode = 0;
      return true;
    case OPERATION_PAUSED:
      nCode = 53;
      return true;
    case OPERATION_PRINTING:
      nCode = -3;
      return true;
    case OPERATION_NOT_ACCESSIBLE:
      nCode = -1;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EDiagraphOPCUA_CSToString(EDiagraphOPCUA_CS eState) {
  return StateText(eState, {DIAGRAPH_STATES(STATE_NAME)});
}

CPortCommunicator* CDiagraphOPCUAMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  // The log is stored before any query runs, so the consumables parser can report expiry times it
  // had to drop.
  m_Data.pLog = pHandler;
  return new CPortCommunicator(pSystem, hPort, 0, new CDiagraphOPCUAResponseReader(pSystem, hPort, pHandler), pHandler);
}

// Every poll asks for status. A full poll also asks for consumables, and only the "status3"
// response type adds the configuration query. Exit always ends the chain.
void CDiagraphOPCUAMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  m_vecChain.clear();
  AddState(DIAGRAPH_Status);
  if (!request.m_bQuick) {
    AddState(DIAGRAPH_Consumables);
    if (request.m_strResponseType == L"status3") AddState(DIAGRAPH_Configuration);
  }
  AddState(DIAGRAPH_Exit);
}

CDiagraphOPCUAMachine::TSender* CDiagraphOPCUAMachine::CreateStateClassFromEnum(EDiagraphOPCUA_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { DIAGRAPH_STATES(STATE_SENDER_CASE) }
  // Exit and Error have no sender class, so the generated cases leave pSender null for them, as
  // for any unlisted value.
  if (!pSender)
    ThrowException(("Unknown command: " + EDiagraphOPCUA_CSToString(eState)).c_str(), "DiagraphOPCUAMachine", __LINE__,
                   "CDiagraphOPCUAMachine::CreateStateClassFromEnum");
  return pSender;
}

void CDiagraphOPCUAMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, EDiagraphOPCUA_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  const TStatusResult& result = *context.m_pResult;
  std::vector<SHORT> vecCodes;
  for (const TStatusEntry& entry : result.m_vecStatus) {
    // Entries from the status table keep their native code. Any other entry becomes 51 if it is an
    // UnknownWarning and 50 otherwise. This includes a negative ID, which reaches here as a large
    // unsigned code.
    if (entry.m_nNativeCode < DIAGRAPH_STATUS_TABLE_SIZE)
      vecCodes.push_back(static_cast<SHORT>(entry.m_nNativeCode));
    else
      vecCodes.push_back(entry.m_eID == UnknownWarning ? DIAGRAPH_UNKNOWN_WARNING_NUMBER
                                                       : DIAGRAPH_UNKNOWN_ERROR_NUMBER);
  }
  WriteDistinctNativeCodes(status, vecCodes);
  WriteSelectedJobName(status, result);
  LONG nCode = 0;
  if (StatusCodeOfState(result.m_eOperationState, nCode)) status.nStatusCode = nCode;

  // Every level starts as 10101, so a cartridge without a reported Level reads unknown. One
  // reported at 45 percent becomes 10045.
  for (WORD& wLevel : status.awLevels) wLevel = LEVEL_UNKNOWN;
  for (DWORD n = 0; n < PRINTER_STATUS_LEVELS; ++n) {
    const TConsumableParameter level = result.GetConsumableLevel(static_cast<EConsumableID>(Cartridge1 + n));
    if (level.m_eParameter != Level) continue;
    status.awLevels[n] = static_cast<WORD>(LEVEL_BASE + level.m_value.m_nValue);
  }
}
