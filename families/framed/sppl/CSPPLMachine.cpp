/*
 * Ties each SPPL poll state to its query text and reply key, finds a complete reply frame in the
 * received bytes, builds the order of states for one poll, and turns the gathered TStatusResult
 * into the printer status block. The port communicator created here owns a CSPPLResponseReader.
 * Its CustomCheckFunction looks only for the frame that carries the key of the reader's expected
 * state, so a frame carrying another query's key does not end the wait.
 */
#include "CSPPLMachine.h"

#include "CSPPLCommandSenders.h"
#include "Exception.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view FRAME_START = "~SPGRES{";
constexpr std::string_view FRAME_END = "}^";

struct TQuery {
  ESPPL_CS eState;
  const char* pszRequest;
  const char* pszReplyKey;
};

// The printer answers every query with the query's letters as the reply key.
const TQuery g_aQueries[] = {
    {ESPPL_CS::SelectedJob, "~SPLGAT^", "SPLGAT:"},       {ESPPL_CS::TotalPrintCount, "~SPGGTP^", "SPGGTP:"},
    {ESPPL_CS::CurrentPrintCount, "~SPGGCP^", "SPGGCP:"}, {ESPPL_CS::TotalPrintLength, "~SPGGPU^", "SPGGPU:"},
    {ESPPL_CS::Supplies, "~SPGGRR^", "SPGGRR:"},          {ESPPL_CS::FirmwareVersion, "~SPGGFW^", "SPGGFW:"},
    {ESPPL_CS::Status, "~SPPSTA^", "SPPSTA:"},
};

// Linear search of the seven rows. Init, Exit, Error and SerialNumber have no row and give null,
// which SpplRequest and SpplReplyKey pass on unchanged.
const TQuery* FindQuery(ESPPL_CS eState) {
  for (const TQuery& query : g_aQueries)
    if (query.eState == eState) return &query;
  return nullptr;
}

// The block's status code of an operation state; 0 keeps the printer's code.
LONG StatusCodeOfState(EOperationState eState, LONG nPrinterCode) {
  // Maps the parsed operation state onto the block's code; for example OPERATION_PAUSED gives 2.
  // Any state not listed here leaves nPrinterCode as it was.
  switch (eState) {
    case OPERATION_BUSY: return -5;
    case OPERATION_OFFLINE: return 0;
    case OPERATION_ONLINE: return 1;
    case OPERATION_PAUSED: return 2;
    case OPERATION_PRINTING: return -3;
    case OPERATION_NOT_ACCESSIBLE: return -1;
    default: return nPrinterCode;
  }
}

// Added to the ribbon percentage stored in the last level slot, so a level of 40 is stored as
// 10040.
constexpr WORD RIBBON_LEVEL_BASE = 10000;

}  // namespace

std::string ESPPL_CSToString(ESPPL_CS eState) { return StateText(eState, {SPPL_STATES(STATE_NAME)}); }

const char* SpplRequest(ESPPL_CS eState) {
  const TQuery* pQuery = FindQuery(eState);
  return pQuery ? pQuery->pszRequest : nullptr;
}

const char* SpplReplyKey(ESPPL_CS eState) {
  const TQuery* pQuery = FindQuery(eState);
  return pQuery ? pQuery->pszReplyKey : nullptr;
}

bool CSPPLResponseReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  const char* pszKey = SpplReplyKey(static_cast<ESPPL_CS>(nExpectedState));
  // When the expected state has no key, the search falls back to the bare frame start, so any SPPL
  // frame ends the wait.
  const std::string strKey = std::string(FRAME_START) + (pszKey ? pszKey : "");
  // A negative count is clamped to 0, which gives an empty view in which nothing is found.
  const std::string_view data(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(std::max(nReceived, 0)));
  const size_t nStart = data.find(strKey);
  if (nStart == std::string_view::npos) return false;
  // The end is searched from the frame start, so a "}^" lying before the frame is not taken as its
  // end.
  const size_t nEnd = data.find(FRAME_END, nStart);
  if (nEnd == std::string_view::npos) return false;
  // Example: in "xx~SPGRES{SPPSTA:RUNNING<}^" the key starts at 2 and "}^" at 25, so the frame
  // runs from 2 to 27, with the end index pointing past "}^".
  m_nFrameStart = static_cast<int>(nStart);
  m_nFrameEnd = static_cast<int>(nEnd + FRAME_END.size());
  return true;
}

CPortCommunicator* CSPPLMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return new CPortCommunicator(pSystem, hPort, 0, new CSPPLResponseReader(pSystem, hPort, pHandler), pHandler);
}

void CSPPLMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  // The chain is rebuilt on every poll. Status always runs first, and quick polls stop there. Only
  // the "status3" response type adds the counters and the firmware version, and Exit is appended
  // last as the chain's end state.
  m_vecChain.clear();
  AddState(ESPPL_CS::Status);
  if (!request.m_bQuick) {
    AddState(ESPPL_CS::SelectedJob);
    AddState(ESPPL_CS::Supplies);
    if (request.m_strResponseType == L"status3") {
      AddState(ESPPL_CS::TotalPrintCount);
      AddState(ESPPL_CS::CurrentPrintCount);
      AddState(ESPPL_CS::TotalPrintLength);
      AddState(ESPPL_CS::FirmwareVersion);
    }
  }
  AddState(ESPPL_CS::Exit);
}

CSPPLMachine::TSender* CSPPLMachine::CreateStateClassFromEnum(ESPPL_CS eState) {
  using enum ESPPL_CS;
  // STATE_SENDER expands SPPL_STATES to pick the sender class listed for eState.
  // RequireStateSender also receives the state, its name function and this source location.
  return RequireStateSender(STATE_SENDER(SPPL_STATES, eState), eState, ESPPL_CSToString,
                            "SPPLMachine", __LINE__, "CSPPLMachine::CreateStateClassFromEnum");
}

void CSPPLMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, ESPPL_CS) {
  const TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  std::vector<SHORT> vecCodes;
  // One native code per status entry, in entry order, with duplicates included.
  // WriteDistinctNativeCodes receives all of them.
  for (const TStatusEntry& entry : result.m_vecStatus) vecCodes.push_back(SpplNativeCode(entry.m_eID));
  WriteDistinctNativeCodes(status, vecCodes);
  WriteSelectedJobName(status, result);
  // Runs after the entries are written and starts from the nStatusCode already in the block.
  status.nStatusCode = StatusCodeOfState(result.m_eOperationState, status.nStatusCode);
  // When the ribbon was not reported as a Level parameter, 0 is added, which stores 10000.
  const TConsumableParameter ribbon = result.GetConsumableLevel(Ribbon);
  status.awLevels[PRINTER_STATUS_LEVELS - 1] =
      static_cast<WORD>(RIBBON_LEVEL_BASE + (ribbon.m_eParameter == Level ? ribbon.m_value.m_nValue : 0));
}
