#include "CLinxMachine.h"

#include "CLinxCommandSenders.h"
#include "CLinxPortReader.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The status block's words at offset 48 + 2 x slot: slots 0 to 11 are its native codes, 12 to 19
// its levels.
constexpr int SLOT_COUNT = PRINTER_STATUS_NATIVE_CODES + PRINTER_STATUS_LEVELS;
constexpr int SLOT_P_STATUS = 16;
constexpr int SLOT_C_STATUS = 17;
constexpr int SLOT_JET_STATE = 18;
constexpr int SLOT_PRINT_STATE = 19;
constexpr int SLOT_FIRST_BIT = 15;  // the bit lists are written from here downwards
constexpr int SLOT_LAST_BIT = 2;    // and never below this slot

constexpr WORD BASE_P_STATUS = 100;
constexpr WORD BASE_C_STATUS = 1000;
constexpr WORD BASE_JET_STATE = 10;
constexpr WORD BASE_PRINT_STATE = 20;
constexpr WORD BASE_EXTRA_STATUS = 2000;
constexpr WORD BASE_STATUS_MASK = 3000;
constexpr WORD ACTIVITY_ERROR_CODE = 2;

// The base plus the code of the last entry that one of the table's rows has; the base alone when
// none has.
WORD CodeWord(const TStatusResult& result, TLinxCodeTable table, WORD wBase) {
  WORD wWord = wBase;
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (const TLinxCode* pRow = FindLinxStatus(table, entry.m_eID)) wWord = static_cast<WORD>(wBase + pRow->dwCode);
  return wWord;
}

// The base plus the code of every entry found in the table, each status once, in entry order.
void CollectBits(const TStatusResult& result, TLinxCodeTable table, WORD wBase, std::vector<WORD>& vecWords) {
  std::vector<EStatusID> vecSeen;
  for (const TStatusEntry& entry : result.m_vecStatus) {
    const TLinxCode* pRow = FindLinxStatus(table, entry.m_eID);
    if (!pRow || std::find(vecSeen.begin(), vecSeen.end(), entry.m_eID) != vecSeen.end()) continue;
    vecSeen.push_back(entry.m_eID);
    vecWords.push_back(static_cast<WORD>(wBase + pRow->dwCode));
  }
}

// The status of the row whose code is the word less its base; none for a code without a row.
EStatusID StatusOfWord(TLinxCodeTable table, WORD wWord, WORD wBase) {
  const TLinxCode* pRow = FindLinxCode(table, static_cast<DWORD>(wWord - wBase));
  return pRow ? pRow->eID : static_cast<EStatusID>(0);
}

bool IsErrorEntry(const TStatusEntry& entry) {
  return entry.m_eType == STATUS_TYPE_ERROR || entry.m_eType == STATUS_TYPE_ERROR_FATAL;
}

EOperationState OperationState(const TStatusRequest& request, const TStatusResult& result, EStatusID eJet,
                               EStatusID ePrint) {
  EOperationState eState = OPERATION_ONLINE;
  if (request.m_bQuick) {
    eState = OPERATION_PRINTING;
  } else {
    if (eJet == LINX_JetStartup || eJet == LINX_JetShutdown) eState = OPERATION_BUSY;
    if (eJet == LINX_JetStopped || eJet == LINX_JetFault) eState = OPERATION_OFFLINE;
    if (ePrint == LINX_CmdPrinting || ePrint == LINX_CmdLast || ePrint == LINX_CmdPrintingGenerating)
      eState = OPERATION_PRINTING;
  }
  if (std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), IsErrorEntry)) eState = OPERATION_OFFLINE;
  return eState;
}

}  // namespace

std::string ELINX_CSToText(ELINX_CS eState) { return StateText(eState, {LINX_STATES(STATE_NAME)}); }

CPortCommunicator* CLinxMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CLinxPortReader(pSystem, hPort, pHandler), pHandler);
}

void CLinxMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  const bool bFullStatus = request.m_strResponseType == L"status3" && !request.m_bQuick;
  m_vecChain.clear();
  Link(LINX_Init, LINX_StatusLinx, LINX_StatusLinx);
  if (!bFullStatus) {
    Link(LINX_StatusLinx,
         {{SENDER_DONE, LINX_Exit}, {SENDER_FAILED, LINX_Error}, {LINX_MORE_STATUS, LINX_StatusExtra}});
    Link(LINX_StatusExtra, {{SENDER_DONE, LINX_Exit}, {SENDER_FAILED, LINX_Error}, {LINX_MORE_ENHANCED, LINX_Exit}});
    return;
  }
  Link(LINX_StatusLinx,
       {{SENDER_DONE, LINX_StatusFirmware}, {SENDER_FAILED, LINX_Error}, {LINX_MORE_STATUS, LINX_StatusExtra}});
  Link(LINX_StatusExtra,
       {{SENDER_DONE, LINX_StatusFirmware}, {SENDER_FAILED, LINX_Error}, {LINX_MORE_ENHANCED, LINX_StatusEnhanced}});
  Link(LINX_StatusEnhanced, LINX_StatusFirmware, LINX_Error);
  AddState(LINX_StatusCurrentJob);
  AddState(LINX_StatusBatchPrintCount);
  AddState(LINX_StatusRecentConsumables);
  AddState(LINX_Exit);
}

CLinxMachine::TSender* CLinxMachine::CreateStateClassFromEnum(ELINX_CS eState) {
  return RequireStateSender(STATE_SENDER(LINX_STATES, eState), eState, ELINX_CSToText,
                            "LinxMachine", __LINE__, "CLinxMachine::CreateStateClassFromEnum");
}

void CLinxMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ELINX_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  // Linx numbers its words over the block's twenty 16-bit slots.
  auto Slot = [&status](int nSlot) -> WORD& {
    return CStatusBlockWriter::WideSlot(status, static_cast<size_t>(nSlot));
  };
  Slot(SLOT_P_STATUS) = CodeWord(result, g_aLinxPStatus, BASE_P_STATUS);
  Slot(SLOT_C_STATUS) = CodeWord(result, g_aLinxCStatus, BASE_C_STATUS);
  Slot(SLOT_JET_STATE) = CodeWord(result, g_aLinxJetState, BASE_JET_STATE);
  Slot(SLOT_PRINT_STATE) = CodeWord(result, g_aLinxPrintState, BASE_PRINT_STATE);

  // The extra status codes first, then the mask's; codes beyond the last free slot are dropped.
  std::vector<WORD> vecBits;
  CollectBits(result, g_aLinxExtraStatus, BASE_EXTRA_STATUS, vecBits);
  CollectBits(result, g_aLinxStatusMask, BASE_STATUS_MASK, vecBits);
  int nSlot = SLOT_FIRST_BIT;
  for (size_t i = 0; i < vecBits.size() && nSlot >= SLOT_LAST_BIT; ++i) Slot(nSlot--) = vecBits[i];

  if (result.m_eOperationState != OPERATION_NOT_ACCESSIBLE)
    result.m_eOperationState =
        OperationState(request, result, StatusOfWord(g_aLinxJetState, Slot(SLOT_JET_STATE), BASE_JET_STATE),
                       StatusOfWord(g_aLinxPrintState, Slot(SLOT_PRINT_STATE), BASE_PRINT_STATE));

  WriteSelectedJobName(status, result);  // the message name

  // The caller's activity word learns of a printer error (or of a printer that was not reached).
  const bool bError = std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), IsErrorEntry);
  DWORD* pdwActivity = context.m_pStatusWord;
  if (bError || (result.m_vecStatus.empty() && result.m_eOperationState == OPERATION_NOT_ACCESSIBLE)) {
    Slot(0) = ACTIVITY_ERROR_CODE;
    *pdwActivity = ACTIVITY_ERROR_CODE;
  } else if (Slot(0) != 0xFFFF) {
    *pdwActivity = static_cast<DWORD>(static_cast<LONG>(status.anNativeCodes[0]));
  }
  status.nStatusCode = status.anNativeCodes[0];
}
