/*
 * Sets up the DCP status poll and turns its results into the printer status. FillCommandStates
 * picks the chain of states for the request's dialect, and CreateStateClassFromEnum makes each
 * state's sender. ConvertResult copies the collected TStatusResult into TPrinterStatus: codes, job
 * name, state code and consumable levels.
 */
#include "CDCPMachine.h"

#include "CDCPCommandSenders.h"
#include "CDCPLaserCommandSenders.h"
#include "CDCPResponseReader.h"
#include "DCPMessages.h"
#include "DCPStatusCodes.h"
#include "Exception.h"

#include <vector>

namespace {

constexpr WORD LEVEL_UNKNOWN = 10101;
constexpr WORD LEVEL_BASE = 10000;
// The level words the DCP printers fill: the last four of the block.
constexpr size_t FIRST_DCP_LEVEL = 4;
constexpr size_t LAST_LEVEL = PRINTER_STATUS_LEVELS - 1;

// The status code a known operation state stands for.
bool StatusCodeOfState(EOperationState eState, LONG& nCode) {
  // States not listed here, such as OPERATION_UNKNOWN, return false and leave nCode as it was.
  switch (eState) {
    case OPERATION_BUSY: nCode = -5; return true;
    case OPERATION_OFFLINE: nCode = 0; return true;
    case OPERATION_ONLINE: nCode = 1; return true;
    case OPERATION_PAUSED: nCode = 2; return true;
    case OPERATION_PRINTING: nCode = -3; return true;
    case OPERATION_NOT_ACCESSIBLE: nCode = -1; return true;
    default: return false;
  }
}

// A level is stored as LEVEL_BASE plus its percentage, so 37 becomes 10037; a consumable whose
// parameter is not Level leaves the word unchanged.
void WriteLevel(TPrinterStatus& status, const TStatusResult& result, EConsumableID eConsumable, size_t nWord) {
  const TConsumableParameter level = result.GetConsumableLevel(eConsumable);
  if (level.m_eParameter != Level) return;
  status.awLevels[nWord] = static_cast<WORD>(LEVEL_BASE + level.m_value.m_nValue);
}

}  // namespace

std::string EDCP_CSToString(EDCP_CS eState) { return StateText(eState, {DCP_STATES(STATE_NAME)}); }

CPortCommunicator* CreateDCPCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CDCPResponseReader(pSystem, hPort, pHandler), pHandler);
}

CPortCommunicator* CDCPMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return CreateDCPCommunicator(pSystem, hPort, pHandler);
}

void CDCPMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // Only the status3 response type adds the firmware and count queries.
  const bool bFullStatus = request.m_strResponseType == L"status3";
  const DWORD dwId = request.m_dwBiDirType;
  m_vecChain.clear();
  const bool bXml = dwId == DCP_BIDI_DCP || dwId == DCP_BIDI_DCPLCIJ;
  // Any bidi id other than the two XML ids and DCPL throws.
  if (!bXml && dwId != DCP_BIDI_DCPL)
    ThrowException((std::string("Unknown bidir type: ") + GetBiDirTypeName(static_cast<EBiDirType>(dwId))).c_str(),
                   "DCPMachine", __LINE__, "CDCPMachine::FillCommandStates");
  // The status query always comes first, and a quick request stops right after it.
  AddState(bXml ? DCP_XML_Status : DCP_JSON_Status);
  if (request.m_bQuick) {
    AddState(DCP_Exit);
    return;
  }
  // A full DCPL request, for example, runs JSON_Status, JSON_State, JSON_SelectedJob,
  // JSON_Firmware, JSON_BatchPrintCount, JSON_TotalPrintCount and then DCP_Exit.
  const std::vector<EDCP_CS> vecOrdinary = bXml ? std::vector<EDCP_CS>{DCP_XML_State, DCP_XML_SelectedJob, DCP_XML_Supplies}
                                                : std::vector<EDCP_CS>{DCP_JSON_State, DCP_JSON_SelectedJob};
  for (EDCP_CS eState : vecOrdinary) AddState(eState);
  if (bFullStatus) {
    const std::vector<EDCP_CS> vecFull =
        bXml ? std::vector<EDCP_CS>{DCP_XML_Firmware, DCP_XML_PrintCounts}
             : std::vector<EDCP_CS>{DCP_JSON_Firmware, DCP_JSON_BatchPrintCount, DCP_JSON_TotalPrintCount};
    for (EDCP_CS eState : vecFull) AddState(eState);
  }
  AddState(DCP_Exit);
}

CDCPMachine::TSender* CDCPMachine::CreateStateClassFromEnum(EDCP_CS eState) {
  TSender* pSender = nullptr;
  switch (eState) { DCP_STATES(STATE_SENDER_CASE) }
  // If no case sets pSender, the state has no sender and an exception is thrown.
  if (!pSender)
    ThrowException(("Unknown command: " + EDCP_CSToString(eState)).c_str(), "DCPMachine", __LINE__,
                   "CDCPMachine::CreateStateClassFromEnum");
  return pSender;
}

void CDCPMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EDCP_CS) {
  TPrinterStatus& status = *context.m_pStatus;
  const TStatusResult& result = *context.m_pResult;
  std::vector<SHORT> vecCodes;
  for (const TStatusEntry& entry : result.m_vecStatus)
    vecCodes.push_back(static_cast<SHORT>(DCPShortCodeOfLongCode(entry.m_nNativeCode)));
  WriteDistinctNativeCodes(status, vecCodes);
  WriteSelectedJobName(status, result);
  // The return value is ignored: an unmapped state keeps whatever nStatusCode already held.
  StatusCodeOfState(result.m_eOperationState, status.nStatusCode);

  // Every DCP level word starts as LEVEL_UNKNOWN, so a consumable the printer did not report stays
  // unknown.
  for (size_t nWord = FIRST_DCP_LEVEL; nWord <= LAST_LEVEL; ++nWord) status.awLevels[nWord] = LEVEL_UNKNOWN;
  if (request.m_dwBiDirType == DCP_BIDI_DCP) {
    WriteLevel(status, result, Ribbon, LAST_LEVEL);
  } else if (request.m_dwBiDirType == DCP_BIDI_DCPLCIJ) {
    const EConsumableID aCartridges[] = {Cartridge1, Cartridge2, Cartridge3, Cartridge4};
    // Cartridges 1 to 4 fill the words from the last one down; for example, Cartridge3 goes to
    // LAST_LEVEL - 2.
    for (size_t i = 0; i < 4; ++i) WriteLevel(status, result, aCartridges[i], LAST_LEVEL - i);
    // A printer that reports its ink as a whole shows that level in place of the first cartridge's.
    WriteLevel(status, result, Ink, LAST_LEVEL);
  }
}
