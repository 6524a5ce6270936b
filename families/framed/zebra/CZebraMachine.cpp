#include "CZebraMachine.h"

#include "BiDirType.h"
#include "CZebraCommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Printers that know only ~HS for their status.
bool AnswersHostStatusOnly(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_ZPL || dwBiDirType == BIDIR_TYPE_GZPL;
}

// Printers that may answer in either form, and know the SGD queries.
bool LearnsReplyForm(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_ZPLKSK || dwBiDirType == BIDIR_TYPE_ZPLHQES ||
         dwBiDirType == BIDIR_TYPE_ZPLMOB || dwBiDirType == BIDIR_TYPE_ZPLCART;
}

bool HasEntryOfType(const TStatusResult& result, EStatusType eType) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                     [eType](const TStatusEntry& entry) { return entry.m_eType == eType; });
}

const TZebraStatusRow* FindRow(EStatusID eID, const TZebraStatusRow* pTable, size_t nRows) {
  const TZebraStatusRow* pEnd = pTable + nRows;
  const TZebraStatusRow* pRow =
      std::find_if(pTable, pEnd, [eID](const TZebraStatusRow& row) { return row.eID == eID; });
  return pRow != pEnd ? pRow : nullptr;
}

// The row whose native code stands for the entry, from the tables of the form the printer answers in.
const TZebraStatusRow* FindNativeRow(EStatusID eID, DWORD eReplyForm) {
  switch (eReplyForm) {
    case ZEBRA_REPLY_HS:
      return FindRow(eID, g_aZebraHostStatus, ZEBRA_HOST_STATUS_ROWS);
    case ZEBRA_REPLY_HQES:
      if (const TZebraStatusRow* pRow = FindRow(eID, g_aZebraHqesWarnings, ZEBRA_HQES_WARNING_ROWS)) return pRow;
      return FindRow(eID, g_aZebraHqesErrors, ZEBRA_HQES_ERROR_ROWS);
    default:
      return nullptr;
  }
}

}  // namespace

std::string EZPL_CSToText(EZPL_CS eState) { return StateText(eState, {ZPL_STATES(STATE_NAME)}); }

EZPL_CS CZebraMachine::FirstQuery(DWORD dwBiDirType) const {
  if (AnswersHostStatusOnly(dwBiDirType)) return ZPL_StatusHS;
  if (!LearnsReplyForm(dwBiDirType)) return ZPL_Init;  // EPL and CPCL printers are not asked
  switch (m_Data.m_eReplyForm) {
    case ZEBRA_REPLY_HQES: return ZPL_StatusHQ;
    case ZEBRA_REPLY_HS: return ZPL_StatusHS;
    default: return ZPL_StatusHQHS;
  }
}

void CZebraMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  BuildChain(request);
}

void CZebraMachine::BuildChain(const TStatusRequest& request) {
  const DWORD dwBiDirType = request.m_dwBiDirType;
  const EZPL_CS eFirst = FirstQuery(dwBiDirType);
  const bool bFull = request.m_strResponseType == L"status3";
  m_vecChain.clear();
  Link(ZPL_Init, eFirst, ZPL_Error);

  if (bFull && request.m_bQuick) {
    if (AnswersHostStatusOnly(dwBiDirType) || LearnsReplyForm(dwBiDirType)) Link(eFirst, ZPL_Exit, ZPL_Error);
    return;
  }
  if (bFull) {
    if (eFirst == ZPL_StatusHS) {
      Link(ZPL_StatusHS, ZPL_FirmwareHI, ZPL_Error);
      Link(ZPL_FirmwareHI, ZPL_Exit, ZPL_Error);
      return;
    }
    if (!LearnsReplyForm(dwBiDirType)) return;
    // The SGD query first; the tilde query is its fallback.
    Link(eFirst, ZPL_FirmwareSGD, ZPL_Error);
    Link(ZPL_FirmwareSGD, ZPL_TotalPrintLengthSGD, ZPL_FirmwareHI);
    Link(ZPL_FirmwareHI, ZPL_TotalPrintLengthSGD, ZPL_Error);
    Link(ZPL_TotalPrintLengthSGD, ZPL_TotalPrintCountSGD, ZPL_TotalPrintLengthHQOD);
    Link(ZPL_TotalPrintCountSGD, ZPL_HeadCleanSGD, ZPL_HeadNewHQPH);
    Link(ZPL_TotalPrintLengthHQOD, ZPL_HeadNewHQPH, ZPL_Error);
    Link(ZPL_HeadCleanSGD, ZPL_HeadNewSGD, ZPL_HeadNewHQPH);
    // Printers with a media cartridge (ZPLCART) and battery-powered ones (ZPLMOB) go on to their own
    // queries.
    const EZPL_CS eAfterHead = dwBiDirType == BIDIR_TYPE_ZPLCART  ? ZPL_CartridgePartNumberSGD
                               : dwBiDirType == BIDIR_TYPE_ZPLMOB ? ZPL_BatteryLevelSGD
                                                                  : ZPL_Exit;
    Link(ZPL_HeadNewSGD, eAfterHead, ZPL_HeadNewHQPH);
    Link(ZPL_HeadNewHQPH, eAfterHead, ZPL_Error);
    if (dwBiDirType == BIDIR_TYPE_ZPLCART) {
      Link(ZPL_CartridgePartNumberSGD, ZPL_CartridgeSerialSGD, ZPL_Error);
      Link(ZPL_CartridgeSerialSGD, ZPL_CartridgeTotalCountSGD, ZPL_Error);
      Link(ZPL_CartridgeTotalCountSGD, ZPL_CartridgeRemainingSGD, ZPL_Error);
      Link(ZPL_CartridgeRemainingSGD, ZPL_Exit, ZPL_Error);
    } else if (dwBiDirType == BIDIR_TYPE_ZPLMOB) {
      // A battery level or health the printer does not report does not end the poll.
      Link(ZPL_BatteryLevelSGD, ZPL_BatteryHealthSGD, ZPL_BatteryHealthSGD);
      Link(ZPL_BatteryHealthSGD, ZPL_BatteryVoltageSGD, ZPL_BatteryVoltageSGD);
      Link(ZPL_BatteryVoltageSGD, ZPL_Exit, m_bUseBatteryQueryHB ? ZPL_BatteryVoltHB : ZPL_Error);
      if (m_bUseBatteryQueryHB) Link(ZPL_BatteryVoltHB, ZPL_Exit, ZPL_Error);
    }
    return;
  }
  if (dwBiDirType == BIDIR_TYPE_ZPLMOB && m_bUseBatteryQueryHB) {
    Link(eFirst, ZPL_BatteryVoltHB, ZPL_Error);
    Link(ZPL_BatteryVoltHB, ZPL_Exit, ZPL_Error);
  } else {
    Link(eFirst, ZPL_Exit, ZPL_Error);
  }
}

void CZebraMachine::OnStateDone(TStatusRequest& request, TStatusQueryContext&, EZPL_CS, DWORD dwResult) {
  // The combined query taught the reply form: go on as if the matching single query had run, so a
  // full request continues with the queries of that form within this poll.
  if (m_eCurrentState == ZPL_StatusHQHS) {
    if (m_Data.m_eReplyForm == ZEBRA_REPLY_HS) m_eCurrentState = ZPL_StatusHS;
    if (m_Data.m_eReplyForm == ZEBRA_REPLY_HQES) m_eCurrentState = ZPL_StatusHQ;
    BuildChain(request);
  }
  // A printer that does not know ~HB is not asked again; with no entry left from it, the poll
  // ends as a success with what it gathered.
  if (m_eCurrentState == ZPL_BatteryVoltHB && dwResult == SENDER_FAILED) {
    m_bUseBatteryQueryHB = 0;
    BuildChain(request);
  }
}

void CZebraMachine::ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EZPL_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  const bool bNotAccessible = result.m_eOperationState == OPERATION_NOT_ACCESSIBLE;
  if (!bNotAccessible) {
    result.m_eOperationState = request.m_bQuick ? OPERATION_PRINTING : OPERATION_ONLINE;
    if (HasEntryOfType(result, STATUS_TYPE_ERROR_FATAL) || HasEntryOfType(result, STATUS_TYPE_ERROR))
      result.m_eOperationState = OPERATION_OFFLINE;
    else if (std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(),
                         [](const TStatusEntry& entry) { return entry.m_eID == Paused; }))
      result.m_eOperationState = OPERATION_PAUSED;
  }

  // The engine puts -1 into the first code of a printer it did not reach. A reply can match more
  // rows than the block has codes: the later ones are dropped.
  CStatusBlockWriter writer(status, bNotAccessible ? 1 : 0);
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (const TZebraStatusRow* pRow = FindNativeRow(entry.m_eID, m_Data.m_eReplyForm)) writer.Add(pRow->nNativeCode);
  writer.TakeStatusCodeFromFirst();

  if (request.m_dwBiDirType == BIDIR_TYPE_ZPLMOB) {
    const float fVolts = static_cast<float>(result.GetValue(BatteryVoltage).m_value.m_dValue);
    status.awLevels[PRINTER_STATUS_LEVELS - 1] = static_cast<WORD>(std::llround(fVolts));
  }
}

CZebraMachine::TSender* CZebraMachine::CreateStateClassFromEnum(EZPL_CS eState) {
  return RequireStateSender(STATE_SENDER(ZPL_STATES, eState), eState, EZPL_CSToText,
                            "ZebraMachine", __LINE__, "CZebraMachine::CreateStateClassFromEnum");
}
