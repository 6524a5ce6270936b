/*
 * Runs a status poll as a chain of query states, finds each query's reply frame in the received
 * bytes, and turns the collected result into the printer status block. FillCommandStates picks the
 * chain from the request and always closes it with Exit, and CreateStateClassFromEnum supplies the
 * sender for each state. CWsiPortReader::CustomCheckFunction builds its search key from the
 * letters WsiReplyLetters gives for the awaited state. ConvertResult runs after the poll: it
 * derives the operation state, maps each entry to a native code through g_WsiStatusBitTable, and
 * copies the ink and solvent levels and the job name.
 */
#include "CWsiMachine.h"

#include "CWSICommandSenders.h"
#include "Exception.h"
#include "StatusBlockWriter.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int READ_BUFFER_SIZE = 1024;
// Ink goes in the last level slot and solvent in the one before it.
constexpr size_t LEVEL_INK = PRINTER_STATUS_LEVELS - 1;
constexpr size_t LEVEL_SOLVENT = PRINTER_STATUS_LEVELS - 2;

// True when any entry's ID is in the list; an empty result gives false.
bool Has(const TStatusResult& result, std::initializer_list<DWORD> ids) {
  return std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), [&ids](const TStatusEntry& entry) {
    return std::find(ids.begin(), ids.end(), static_cast<DWORD>(entry.m_eID)) != ids.end();
  });
}

// The checks run in priority order and the first match wins. Any error or fatal entry means
// offline whatever else is set. PrintheadReady beats Printing, so a result holding both is online.
// A result that matches nothing is offline.
EOperationState OperationState(const TStatusResult& result) {
  const bool bError = std::any_of(result.m_vecStatus.begin(), result.m_vecStatus.end(), [](const TStatusEntry& entry) {
    return entry.m_eType == STATUS_TYPE_ERROR || entry.m_eType == STATUS_TYPE_ERROR_FATAL;
  });
  if (bError) return OPERATION_OFFLINE;
  if (Has(result, {WSI_WarningPrintheadReady})) return OPERATION_ONLINE;
  if (Has(result, {WSI_WarningPrintheadOff})) return OPERATION_OFFLINE;
  if (Has(result, {WSI_WarningPrintheadStarting})) return OPERATION_BUSY;
  if (Has(result, {WSI_WarningPerformingQuickStart, WSI_WarningPerformingCleanStart, WSI_WarningPerformingQuickStop,
                   WSI_WarningPerformingCleanStop, WSI_WarningPerformingSystemFlushPurge,
                   WSI_WarningPerformingNozzleFlush, WSI_WarningPerformingUmbilicalPurge}))
    return OPERATION_BUSY;
  if (Has(result, {Printing})) return OPERATION_PRINTING;
  return OPERATION_OFFLINE;
}

// The native code an entry stands for in the block: its own when a row carries it, else that of
// the first row of its status; none when no row matches.
const TWsiStatusBit* RowOf(const TStatusEntry& entry) {
  // The first matching row in table order is taken, and bEnabled is not checked, so a disabled row
  // can supply the code.
  const auto row =
      std::find_if(g_WsiStatusBitTable.begin(), g_WsiStatusBitTable.end(), [&entry](const TWsiStatusBit& r) {
        return entry.m_nNativeCode != NO_NATIVE_CODE ? r.dwNativeCode == entry.m_nNativeCode : r.eID == entry.m_eID;
      });
  return row != g_WsiStatusBitTable.end() ? &*row : nullptr;
}

}  // namespace

std::string EWSI_CSToString(EWSI_CS eState) { return StateText(eState, {WSI_STATES(STATE_NAME)}); }

// Init, Error and Exit send no query, so they get the empty string.
std::string WsiReplyLetters(int nExpectedState) {
  switch (static_cast<EWSI_CS>(nExpectedState)) {
    case EWSI_CS::InkLevel: return "C2";
    case EWSI_CS::ConfigData: return "C1";
    case EWSI_CS::Status: return "S1";
    case EWSI_CS::JobName: return "M1";
    case EWSI_CS::Counts: return "B5";
    default: return {};
  }
}

bool CWsiPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  // The bounds are cleared first, so every false return leaves both at 0.
  m_nFrameStart = m_nFrameEnd = 0;
  if (!pBuffer || nReceived <= 0) return false;
  // The six bytes match frame offsets 0 to 5: SOH, two zero digits, the two letters and the reply
  // direction.
  const std::string strKey =
      std::string{static_cast<char>(SOH), static_cast<char>(WSI_DIGIT_ZERO), static_cast<char>(WSI_DIGIT_ZERO)} +
      WsiReplyLetters(nExpectedState) + static_cast<char>(WSI_DIRECTION_REPLY);
  const std::string_view data(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  const size_t nSize = data.size();
  bool bFound = false;
  // Every hit is looked at: of several whole frames the last one counts.
  for (size_t p = data.find(strKey); p != std::string_view::npos; p = data.find(strKey, p + 1)) {
    // At least 9 bytes from p are needed, so the length digits at offsets 6 and 7 and the STX at 8
    // are all in the buffer.
    if (nSize <= p + 8) continue;
    const size_t nLength = WsiDataLength(pBuffer + p, nSize - p);
    // The whole frame of 12 + L bytes must be there, with ETX just after the data. For L = 3, ETX
    // sits at p + 12, the frame ends at p + 15, and nSize must be at least p + 15.
    if (nSize < p + WSI_FRAME_EXTRA + nLength || pBuffer[p + WSI_HEADER_SIZE + nLength] != ETX) continue;
    m_nFrameStart = static_cast<int>(p);
    // The end is exclusive and includes the two trailer bytes.
    m_nFrameEnd = static_cast<int>(p + WSI_FRAME_EXTRA + nLength);
    bFound = true;
  }
  return bFound;
}

CPortCommunicator* CWsiMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CWsiPortReader(pSystem, hPort, pHandler, READ_BUFFER_SIZE),
                               pHandler);
}

void CWsiMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // The chain is emptied first, so a reused machine does not append to the previous poll's states.
  m_vecChain.clear();
  if (request.m_bQuick) {
    AddState(EWSI_CS::Status);
  } else if (request.m_strResponseType == L"status3") {
    AddState(EWSI_CS::InkLevel);
    AddState(EWSI_CS::ConfigData);
    AddState(EWSI_CS::Status);
    AddState(EWSI_CS::JobName);
    AddState(EWSI_CS::Counts);
  } else {
    AddState(EWSI_CS::InkLevel);
    AddState(EWSI_CS::Status);
    AddState(EWSI_CS::JobName);
  }
  AddState(EWSI_CS::Exit);
}

CWsiMachine::TSender* CWsiMachine::CreateStateClassFromEnum(EWSI_CS eState) {
  using enum EWSI_CS;
  // The sender class comes from the WSI_STATES table. The name function and the call site are
  // handed on as well.
  return RequireStateSender(STATE_SENDER(WSI_STATES, eState), eState, EWSI_CSToString,
                            "WsiMachine", __LINE__, "CWsiMachine::CreateStateClassFromEnum");
}

void CWsiMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, EWSI_CS) {
  TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  // An unreached printer keeps OPERATION_NOT_ACCESSIBLE; any other state is recomputed from the
  // entries.
  if (result.m_eOperationState != OPERATION_NOT_ACCESSIBLE) result.m_eOperationState = OperationState(result);

  // A printer that was not reached keeps the first element for its own mark.
  CStatusBlockWriter writer(status, result.m_eOperationState == OPERATION_NOT_ACCESSIBLE ? 1 : 0);
  // Entries with no table row are dropped, and the native code is narrowed to SHORT.
  for (const TStatusEntry& entry : result.m_vecStatus)
    if (const TWsiStatusBit* pRow = RowOf(entry)) writer.Add(static_cast<SHORT>(pRow->dwNativeCode));

  for (const auto& [eConsumable, nLevel] : {std::pair{Ink, LEVEL_INK}, std::pair{Solvent, LEVEL_SOLVENT}}) {
    const TConsumableParameter level = result.GetConsumableLevel(eConsumable);
    // Only a value reported as a Level parameter is written; any other kind leaves that slot as it
    // was.
    if (level.m_eParameter == Level) status.awLevels[nLevel] = static_cast<WORD>(level.m_value.m_nValue);
  }
  // This runs only after every code has been added, so the first element is final.
  writer.TakeStatusCodeFromFirst();
  WriteSelectedJobName(status, result);
}
