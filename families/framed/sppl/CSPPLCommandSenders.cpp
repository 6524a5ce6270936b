/*
 * Turns SPPL replies into status results. Every sender reads the value between the frame's first
 * ':' and the next "}^". Text senders store that value as text, counter senders as an integer with
 * their unit, and the supplies sender as a ribbon level in percent. The status sender maps a state
 * word, or an ERROR< list of codes, to the operation state and status entries. The error table
 * also gives the native code of each status id it lists.
 */
#include "CSPPLCommandSenders.h"

#include "TextFunctions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Pairs a whole state word with the operation state it sets; for example "RUNNING<" sets online,
// but "RUNNING<BLOCKED" sets offline.
struct TStateWord {
  const char* pszWord;
  EOperationState eState;
};

// The printer's state words, matched whole.
const TStateWord g_SpplStateTable[] = {
    {"INIT<", OPERATION_BUSY},           {"INIT<BLOCKED", OPERATION_OFFLINE}, {"WAITING<BLOCKED", OPERATION_OFFLINE},
    {"RUNNING<BLOCKED", OPERATION_OFFLINE}, {"WAITING<", OPERATION_OFFLINE}, {"RUNNING<", OPERATION_ONLINE},
};

// A code of an ERROR< reply, the status id it is reported as, and the native code SpplNativeCode
// returns for that id.
struct TSpplError {
  const char* pszCode;
  EStatusID eID;
  SHORT nNativeCode;
};

const TSpplError g_SpplErrorTable[] = {
    {"E01", PrintheadOverheat, 4},
    {"E02", CoverOpen, 5},
    {"E03", SPPL_RIBBON_BROKEN, 6},
    {"E04", RibbonOut, 7},
    {"E05", SPPL_MAIN_BOARD_FUSE_ERROR, 8},
    {"E06", SPPL_PRINT_MISSED, 9},
    {"E07", SPPL_ENCODER_NOT_ROTATING, 10},
    {"E08", SPPL_VARIABLES_NOT_UPDATED, 11},
    {"E09", SPPL_NO_PRINT_SIGNAL, 12},
    {"E10", SPPL_MOTOR_COMMS_ERROR, 13},
    {"E11", SPPL_MOTOR_FUSE_ERROR, 14},
    {"E12", SPPL_LOAD_TEMPLATE_MEMORY_ERROR, 15},
    {"E13", SPPL_RIBBON_TENSION_ERROR, 16},
    {"E14", SPPL_COMMS_BUSY, 17},
    {"E15", SPPL_LOAD_TMPLATE_ERROR, 18},
    {"E16", SPPL_VOLTAGE_ERROR, 19},
    {"E17", SPPL_HORIZONTAL_SENSOR_ERROR, 20},
    {"E18", SPPL_EXTERNAL_STOP_ACTIVATED, 21},
    {"E19", SPPL_TEMPLATE_TOO_LARGE, 22},
    {"W01", SPPL_RIBBON_SAVER_TEMPLATE_HEIGHT, 23},
    {"W02", SPPL_TEMPLATE_OBJECT, 24},
    {"W03", SPPL_TEMPLATE_LENGTH, 25},
    {"W04", SPPL_TEMPLATE_HEIGHT, 26},
    {"W05", SPPL_TEMPLATE_LENGTH_10, 27},
    {"W06", SPPL_TEMPLATE_LENGTH_5, 28},
    {"W07", SPPL_HORIZONTAL, 29},
    {"W08", SPPL_VERTICAL, 30},
    {"W09", SPPL_PACK_WIDTH_EXCEEDED, 31},
};

// The native code of any status id the error table does not list.
constexpr SHORT SPPL_OTHER_CODE = 3;
constexpr std::string_view ERROR_PREFIX = "ERROR<";
constexpr std::string_view BLOCKED_PREFIX = "BLOCKED ";

// The match is exact and case-sensitive; a code outside the table, such as "E99", becomes
// UnknownError.
EStatusID ErrorOfCode(const std::string& strCode) {
  for (const TSpplError& error : g_SpplErrorTable)
    if (strCode == error.pszCode) return error.eID;
  return UnknownError;
}

// Strips leading '*' and spaces; text made only of these gives npos, and erase then clears it all.
void DropLeadingMarks(std::string& strText) { strText.erase(0, strText.find_first_not_of("* ")); }

// A counter: digits and signs only, read as the C++ library reads an int (which throws for a sign
// without digits or a number beyond 32 bits); none when the value is no counter.
bool ReadCounter(const std::string& strValue, int& nValue) {
  // An empty value or any other character, as in "12.5" or " 7", means no counter.
  if (strValue.empty() || strValue.find_first_not_of("+-1234567890") != std::string::npos) return false;
  nValue = std::stoi(strValue);
  return true;
}

}  // namespace

// For "AB:42}^" the colon is at 2 and "}^" at 5, so substr(3, 2) gives "42". With no colon the
// result is empty; with no "}^" it is all text after the colon.
std::string GetSpplReplyValue(const std::string& strFrame) {
  const size_t nColon = strFrame.find(':');
  if (nColon == std::string::npos) return std::string();
  const size_t nEnd = strFrame.find("}^", nColon);
  return strFrame.substr(nColon + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nColon - 1);
}

// The first table entry with that id wins; any other id gets 3.
SHORT SpplNativeCode(EStatusID eID) {
  for (const TSpplError& error : g_SpplErrorTable)
    if (error.eID == eID) return error.nNativeCode;
  return SPPL_OTHER_CODE;
}

// The reader learns which state's reply it awaits and uses custom framing, so no terminator or
// header is given here.
void CSPPLCommandSender::Init(CPortCommunicator& communicator, TSPPLStatusResult&, DWORD) {
  const char* pszRequest = SpplRequest(m_eState);
  communicator.Writer().Init(pszRequest, static_cast<DWORD>(strlen(pszRequest)));
  communicator.Reader().m_nExpectedState = static_cast<int>(m_eState);
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

DWORD CSPPLTextSender::ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSPPLStatusResult&) {
  const std::string strValue = GetSpplReplyValue(strReply);
  // An empty value adds no parameter, but the sender still finishes.
  if (!strValue.empty()) context.m_pResult->AddValue(m_eParameter, TParameterValue(WidenReplyText(strValue)));
  return SENDER_DONE;
}

DWORD CSPPLCounterSender::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                        TSPPLStatusResult&) {
  int nValue = 0;
  // A value that is no counter leaves the parameter unset.
  if (ReadCounter(GetSpplReplyValue(strReply), nValue))
    context.m_pResult->AddValue(m_eParameter, TParameterValue(int64_t{nValue}, m_eUnit));
  return SENDER_DONE;
}

DWORD CSPPLCommandSenderSupplies::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                TSPPLStatusResult&) {
  int nValue = 0;
  // The level is clamped, so 130 is stored as 100 and -5 as 0.
  if (ReadCounter(GetSpplReplyValue(strReply), nValue))
    context.m_pResult->AddConsumableValue(Ribbon, Level,
                                          TParameterValue(int64_t{std::clamp(nValue, 0, 100)}, UNIT_PERCENT));
  return SENDER_DONE;
}

DWORD CSPPLCommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                              TSPPLStatusResult&) {
  const std::string strValue = GetSpplReplyValue(strReply);
  // An empty value, which includes a frame with no colon, fails the sender.
  if (strValue.empty()) return SENDER_FAILED;
  TStatusResult& result = *context.m_pResult;
  // Any value not starting with "ERROR<" is looked up as a state word.
  if (strValue.compare(0, ERROR_PREFIX.size(), ERROR_PREFIX) != 0) {
    const auto pWord = std::find_if(std::begin(g_SpplStateTable), std::end(g_SpplStateTable),
                                    [&](const TStateWord& word) { return strValue == word.pszWord; });
    if (pWord != std::end(g_SpplStateTable)) {
      result.m_eOperationState = pWord->eState;
      return SENDER_DONE;
    }
    // A state word the printer's vocabulary does not have says nothing about the printer being
    // ready: it is reported as it came, as an unknown error.
    result.m_eOperationState = OPERATION_UNKNOWN;
    result.AddStatusWithType(UnknownError, GetDefaultStatusType(UnknownError), WidenReplyText(strValue));
    return SENDER_DONE;
  }
  // "ERROR<BLOCKED *E04:Ribbon out\n*W03:Template length": one code and description a line.
  std::string strRest = strValue.substr(ERROR_PREFIX.size());
  if (strRest.compare(0, BLOCKED_PREFIX.size(), BLOCKED_PREFIX) == 0) strRest.erase(0, BLOCKED_PREFIX.size());
  DropLeadingMarks(strRest);
  while (!strRest.empty()) {
    // An entry not shaped as three characters and ':' is reported whole as an unknown error, and
    // the loop stops there.
    if (strRest.size() < 4 || strRest[3] != ':') {
      result.AddStatusWithType(UnknownError, GetDefaultStatusType(UnknownError), WidenReplyText(strRest));
      break;
    }
    const EStatusID eID = ErrorOfCode(strRest.substr(0, 3));
    // For "E04:Ribbon out\n*W03:x" the newline is at 14, so the description is "Ribbon out"; 15
    // characters are erased and the '*' is dropped, leaving "W03:x".
    const size_t nLineEnd = strRest.find('\n', 4);
    const std::string strDescription = strRest.substr(4, nLineEnd == std::string::npos ? std::string::npos : nLineEnd - 4);
    strRest.erase(0, nLineEnd == std::string::npos ? std::string::npos : nLineEnd + 1);
    DropLeadingMarks(strRest);
    result.AddStatusWithType(eID, GetDefaultStatusType(eID), WidenReplyText(strDescription));
  }
  // Every ERROR< reply leaves the printer offline, even one that lists only warnings.
  result.m_eOperationState = OPERATION_OFFLINE;
  return SENDER_DONE;
}
