/*
 * Turns the Sato printer's replies into statuses and values. CSatoInit reads the remembered
 * protocol and names the first status query; the detect query sends both status requests and, by
 * the reply's length, parses it as a Status4/Status3 or Status5 frame, saving which protocol
 * answered so Init can pick that query next time. Status bytes are looked up in three code tables,
 * the Status4 one built at compile time from state letters, condition lists and single faults. The
 * configuration queries pull the firmware version, print counters and battery values out of their
 * replies.
 */
#include "CSatoCommandSenders.h"

#include "AsciiControl.h"
#include "TextFunctions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

using namespace std::string_view_literals;


// The Status4 letters of a printer state with its conditions, one row of letters per state, in
// the order of CONDITIONS.
constexpr DWORD STATE_IDS[] = {Offline, Online, Printing, Online, Busy};
// Row n belongs to STATE_IDS[n], column m to CONDITIONS[m]; both arrays must keep this shape or
// the built table pairs letters with the wrong statuses.
constexpr char STATE_LETTERS[][9] = {
    {'0', '1', '2', '3', '4', '5', '6', '7', '8'}, {'A', 'B', 'C', 'D', 'E', '!', 0x22, '#', '$'},
    {'G', 'H', 'I', 'J', 'K', '%', '&', 0x27, '('}, {'M', 'N', 'O', 'P', 'Q', ')', '*', '+', ','},
    {'S', 'T', 'U', 'V', 'W', '-', '.', '/', 0x40},
};
// Each condition list has at most three statuses; unused slots stay 0, and AddStatusForCode skips
// zeros.
constexpr DWORD CONDITIONS[9][3] = {
    {SBPL_NoError},
    {SBPL_RibbonOrPaperNearEnd},
    {MemoryLow},
    {SBPL_RibbonOrPaperNearEnd, MemoryLow},
    {Paused},
    {BatteryLow},
    {BatteryLow, SBPL_RibbonOrPaperNearEnd},
    {BatteryLow, MemoryLow},
    {BatteryLow, SBPL_RibbonOrPaperNearEnd, MemoryLow},
};
// The single faults behind the state rows ('n' has none).
constexpr TSatoStatusCode FAULTS[] = {
    {'a', 'a', {MemoryFull}},
    {'b', 'b', {HeadOpen}},
    {'c', 'c', {PaperOut}},
    {'d', 'd', {RibbonOut}},
    {'e', 'e', {SBPL_MediaError}},
    {'f', 'f', {SBPL_SensorError, SBPL_BarcodeMatchingError, SBPL_BarcodeReaderConnectionError}},
    {'g', 'g', {SBPL_HeadError}},
    {'h', 'h', {CoverOpen}},
    {'i', 'i', {SBPL_CardError}},
    {'j', 'j', {CutterOpen}},
    {'k', 'k', {UnknownError}},
    {'l', 'l', {CutterFault}},
    {'m', 'm', {SBPL_StackerOrRewinderFull}},
    {'o', 'o', {SBPL_RFIDTagError}},
    {'p', 'p', {SBPL_RFIDProtectError}},
    {'q', 'q', {SBPL_BatteryError}},
};

// 5 states times 9 conditions is 45 rows, plus 16 faults, gives the 61 rows of the table; adding a
// state or fault without raising SATO_STATUS4_ROWS stops the build here.
static_assert(std::size(STATE_IDS) * std::size(CONDITIONS) + std::size(FAULTS) == SATO_STATUS4_ROWS);

// Builds the table at compile time: state rows first, then the faults. For state 2 and condition
// 3, row 21 gets STATE_LETTERS[2][3] as key and code, and the statuses Printing,
// SBPL_RibbonOrPaperNearEnd, MemoryLow.
constexpr std::array<TSatoStatusCode, SATO_STATUS4_ROWS> MakeStatus4Codes() {
  std::array<TSatoStatusCode, SATO_STATUS4_ROWS> aRows{};
  size_t nRow = 0;
  for (size_t nState = 0; nState < std::size(STATE_IDS); ++nState) {
    for (size_t nCondition = 0; nCondition < std::size(CONDITIONS); ++nCondition) {
      TSatoStatusCode& row = aRows[nRow++];
      // The letter goes through BYTE so that a char above 0x7F would not become a huge DWORD.
      row.dwKey = row.dwNativeCode = static_cast<BYTE>(STATE_LETTERS[nState][nCondition]);
      row.aeIDs[0] = STATE_IDS[nState];
      // Slot 0 holds the state, so a condition list fills slots 1 to 3 of the eight; the rest stay
      // 0 from the value-initialised array.
      for (size_t i = 0; i < std::size(CONDITIONS[nCondition]); ++i) row.aeIDs[i + 1] = CONDITIONS[nCondition][i];
    }
  }
  for (const TSatoStatusCode& fault : FAULTS) aRows[nRow++] = fault;
  return aRows;
}

// The bases keep the printer codes of the two Status5 tables apart: error '0' becomes 1048, state
// '0' becomes 2048.
constexpr DWORD STATUS5_ERROR_BASE = 1000;
constexpr DWORD STATUS5_STATE_BASE = 2000;

// The offsets of the status bytes in a frame (the STX is byte 0).
constexpr size_t STATUS4_CODE_OFFSET = 3;
// The state digit and error letter sit side by side in the Status5 frame.
constexpr size_t STATUS5_STATE_OFFSET = 13;
constexpr size_t STATUS5_ERROR_OFFSET = 14;

// The requests.
constexpr std::string_view REQUEST_DETECT = "\x05\x02\x01\x05*****\x03"sv;
// REQUEST_DETECT is this request followed by REQUEST_STATUS5, so one detect write asks in both
// protocols.
constexpr std::string_view REQUEST_STATUS4 = "\x05"sv;
constexpr std::string_view REQUEST_STATUS5 = "\x02\x01\x05*****\x03"sv;
// The string_view literals keep their bytes for the program's life, so CSatoQuery can hold them by
// view.
constexpr std::string_view REQUEST_FIRMWARE_SB = "\x01SB"sv;
constexpr std::string_view REQUEST_FIRMWARE_SY = "\x01SY"sv;
constexpr std::string_view REQUEST_ALL_PARAMS = "\x12PC"sv;

// The firmware tokens of the SB reply end at a NUL, a blank or a dot.
constexpr std::string_view SB_SEPARATORS = " .\0"sv;
// The SY reply's version ends at a NUL or the closing parenthesis.
constexpr std::string_view SY_END = ")\0"sv;

// An 11-byte (Status3) or 27-byte (Status4) frame; both carry their letter at the same offset.
bool IsStatus4Length(size_t nLength) { return nLength == SATO_STATUS3_LENGTH || nLength == SATO_STATUS4_LENGTH; }

// A Status5 frame names a state the printer has and an error by a letter or digit; a frame of
// that length with other bytes there is no Status5 reply.
bool IsStatus5Reply(const std::string& strFrame) {
  const char chState = strFrame.at(STATUS5_STATE_OFFSET);
  const unsigned char chError = static_cast<unsigned char>(strFrame.at(STATUS5_ERROR_OFFSET));
  // The error byte is limited to ASCII before isalnum, so the check does not depend on the
  // locale's letters above 0x7F.
  return std::any_of(std::begin(g_aSatoStatus5StateCodes), std::end(g_aSatoStatus5StateCodes),
                     [chState](const TSatoStatusCode& row) { return row.dwKey == static_cast<BYTE>(chState); }) &&
         chError < 0x80 && std::isalnum(chError);
}

// The leading decimal number of a text, read as the C library reads it (the spooler runs in the C
// locale, so "." is the decimal point).
double LeadingNumber(const std::string& strText) { return std::strtod(strText.c_str(), nullptr); }
// Text that does not start with a number reads as 0.
int64_t LeadingInteger(const std::string& strText) { return std::strtoll(strText.c_str(), nullptr, 10); }

// The battery health grade the printer reports, as a percentage.
int64_t BatteryHealthPercent(int64_t nGrade) {
  // Grades 0, 1 and 2 map to 100, 50 and 10 percent; any other grade, including a negative one,
  // gives 0.
  switch (nGrade) {
    case 0: return 100;
    case 1: return 50;
    case 2: return 10;
    default: return 0;
  }
}

// The rest of the first line that holds strKey, behind the key; false when no line holds it.
bool FindKey(const std::vector<std::string>& vecLines, std::string_view strKey, std::string& strValue) {
  for (const std::string& strLine : vecLines) {
    // The key may stand anywhere in the line; the value is everything behind it, blanks included,
    // which strtod and strtoll skip.
    const size_t nKey = strLine.find(strKey);
    if (nKey == std::string::npos) continue;
    strValue = strLine.substr(nKey + strKey.size());
    return true;
  }
  return false;
}

}  // namespace

const std::array<TSatoStatusCode, SATO_STATUS4_ROWS> g_aSatoStatus4Codes = MakeStatus4Codes();

const TSatoStatusCode g_aSatoStatus5ErrorCodes[SATO_STATUS5_ERROR_ROWS] = {
    {'0', STATUS5_ERROR_BASE + '0', {SBPL_NoError}},
    {'1', STATUS5_ERROR_BASE + '1', {RibbonLow}},
    {'2', STATUS5_ERROR_BASE + '2', {MemoryLow}},
    {'3', STATUS5_ERROR_BASE + '3', {RibbonLow, MemoryLow}},
    {'4', STATUS5_ERROR_BASE + '4', {PaperLow}},
    {'5', STATUS5_ERROR_BASE + '5', {PaperLow, RibbonLow}},
    {'6', STATUS5_ERROR_BASE + '6', {PaperLow, MemoryLow}},
    {'7', STATUS5_ERROR_BASE + '7', {PaperLow, RibbonLow, MemoryLow}},
    {'A', STATUS5_ERROR_BASE + 'A', {SBPL_MachineError}},
    {'B', STATUS5_ERROR_BASE + 'B', {SBPL_FlashROMError}},
    {'C', STATUS5_ERROR_BASE + 'C', {HeadOpen}},
    {'D', STATUS5_ERROR_BASE + 'D', {PaperOut}},
    {'E', STATUS5_ERROR_BASE + 'E', {RibbonOut}},
    {'F', STATUS5_ERROR_BASE + 'F', {SBPL_SensorError}},
    {'G', STATUS5_ERROR_BASE + 'G', {PrintheadError}},
    {'H', STATUS5_ERROR_BASE + 'H', {SBPL_MemoryReadWriteError}},
    {'I', STATUS5_ERROR_BASE + 'I', {SBPL_MemoryFullCartridgeFull}},
    {'J', STATUS5_ERROR_BASE + 'J', {CutterFault}},
    {'K', STATUS5_ERROR_BASE + 'K', {SBPL_CalendarError}},
    {'L', STATUS5_ERROR_BASE + 'L', {SBPL_KanjiDataErrorKanjiROMError}},
    {'M', STATUS5_ERROR_BASE + 'M', {SBPL_InternalRewinderFull}},
    {'N', STATUS5_ERROR_BASE + 'N', {CutterOpen}},
    {'O', STATUS5_ERROR_BASE + 'O', {SBPL_RFIDTagError}},
    {'P', STATUS5_ERROR_BASE + 'P', {SBPL_RFIDProtectError}},
    {'Q', STATUS5_ERROR_BASE + 'Q', {SBPL_BCCError}},
    {'R', STATUS5_ERROR_BASE + 'R', {SBPL_ItemNoerror}},
    {'S', STATUS5_ERROR_BASE + 'S', {MediaError}},
    {'T', STATUS5_ERROR_BASE + 'T', {SBPL_RibbonWindingNonLockError}},
    {'U', STATUS5_ERROR_BASE + 'U', {CoverOpen, PrintheadOverheat, UnknownError}},
    {'V', STATUS5_ERROR_BASE + 'V', {SBPL_BarcodeMatchingError}},
    {'W', STATUS5_ERROR_BASE + 'W', {SBPL_BarcodeReaderConnectionError}},
};

const TSatoStatusCode g_aSatoStatus5StateCodes[SATO_STATUS5_STATE_ROWS] = {
    {'0', STATUS5_STATE_BASE + '0', {Offline}}, {'1', STATUS5_STATE_BASE + '1', {Busy}},
    {'2', STATUS5_STATE_BASE + '2', {Printing}}, {'3', STATUS5_STATE_BASE + '3', {Online}},
    {'4', STATUS5_STATE_BASE + '4', {Busy}},     {'5', STATUS5_STATE_BASE + '5', {Error}},
    {'6', STATUS5_STATE_BASE + '6', {Paused}},
};

// --- Init ---

DWORD CSatoInit::ParseResponse(const std::string&, TStatusQueryContext&, TSatoStatusResult& data) {
  // Without a system the protocol already in data decides; an unknown protocol starts with
  // detection.
  if (data.m_pSystem)
    ReadSatoBiDirProtocol(*data.m_pSystem, data.m_pszPrinterName, data.m_pszPortName, data.m_dwStatusProtocol);
  switch (data.m_dwStatusProtocol) {
    case SATO_PROTOCOL_STATUS4: return SATO_INIT_STATUS4;
    case SATO_PROTOCOL_STATUS5: return SATO_INIT_STATUS5;
    default: return SATO_INIT_DETECT;
  }
}

// --- Queries ---

void CSatoQuery::Init(CPortCommunicator& communicator, TSatoStatusResult&, DWORD) {
  // The request goes out as is; the reader has no start or end markers, and the expected reply
  // kind decides how it cuts the frame.
  communicator.Writer().Init(m_request.data(), static_cast<DWORD>(m_request.size()));
  CPortReader& reader = communicator.Reader();
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = m_eKind;
}

void CSatoCommon::Init(CPortCommunicator& communicator, TSatoStatusResult& data, DWORD dwFlag) {
  CSatoQuery::Init(communicator, data, dwFlag);
  // Set after the base Init so this timeout replaces whatever that call left on the reader.
  communicator.Reader().m_nTimeout = STATUS_TIMEOUT_MS;
}

void CSatoCommon::AddStatusForCode(char chCode, std::span<const TSatoStatusCode> table, const char* pszName,
                                   TStatusResult& result, DWORD dwUnlistedCode) {
  // A byte above 0x7F becomes negative: 0xC1 reads as -63 and, since every key is a positive byte
  // value, matches no row and is reported as UnknownError with the text "<name>: -63".
  const int nValue = static_cast<signed char>(chCode);
  const std::wstring strText = WidenReplyText(pszName) + L": " + std::to_wstring(nValue);
  const auto row = std::find_if(table.begin(), table.end(),
                                [nValue](const TSatoStatusCode& code) { return static_cast<int>(code.dwKey) == nValue; });
  if (row == table.end()) {
    result.AddStatusEntry(UnknownError, GetDefaultStatusType(UnknownError), strText, dwUnlistedCode);
    return;
  }
  // Every nonzero status of the row is added with the same text; a Status4 state row thus yields
  // one entry for the state and one for each condition.
  for (DWORD dwID : row->aeIDs)
    if (dwID != 0) result.AddStatus(static_cast<EStatusID>(dwID), strText);
}

void CSatoCommon::SaveStatusProtocol(DWORD dwProtocol, TSatoStateContext& data) {
  data.m_dwStatusProtocol = dwProtocol;
  if (data.m_pSystem)
    WriteSatoBiDirProtocol(*data.m_pSystem, data.m_pszPrinterName, data.m_pszPortName, dwProtocol);
}

DWORD CSatoCommon::ParseStatus4Reply(const std::string& strFrame, TStatusQueryContext& context,
                                     TSatoStateContext& data) {
  // The protocol is saved before parsing because the caller's length check is taken as proof that
  // the printer speaks Status4.
  SaveStatusProtocol(SATO_PROTOCOL_STATUS4, data);
  const char* pszName = strFrame.size() == SATO_STATUS4_LENGTH ? "Status4" : "Status3";
  AddStatusForCode(strFrame.at(STATUS4_CODE_OFFSET), g_aSatoStatus4Codes, pszName, *context.m_pResult);
  return SENDER_DONE;
}

DWORD CSatoCommon::ParseStatus5Reply(const std::string& strFrame, TStatusQueryContext& context,
                                     TSatoStateContext& data) {
  // The check comes first so a wrong frame of the Status5 length neither changes the saved
  // protocol nor adds statuses.
  if (!IsStatus5Reply(strFrame)) return SENDER_FAILED;
  SaveStatusProtocol(SATO_PROTOCOL_STATUS5, data);
  // No unlisted code is needed here: IsStatus5Reply already required the state digit to be in this
  // table.
  AddStatusForCode(strFrame.at(STATUS5_STATE_OFFSET), g_aSatoStatus5StateCodes, "Status5", *context.m_pResult);
  const char chError = strFrame.at(STATUS5_ERROR_OFFSET);
  // An error letter such as 'X' that no row holds is reported as UnknownError with code 1000 + 88
  // = 1088.
  AddStatusForCode(chError, g_aSatoStatus5ErrorCodes, "Status5", *context.m_pResult,
                   STATUS5_ERROR_BASE + static_cast<BYTE>(chError));
  return SENDER_DONE;
}

CSatoCommandSenderStatusDetect::CSatoCommandSenderStatusDetect() : CSatoCommon(REQUEST_DETECT, SATO_REPLY_ANY_STATUS) {}

DWORD CSatoCommandSenderStatusDetect::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                    TSatoStatusResult& data) {
  // Status4 lengths are tried first; whichever protocol answers is saved by its parser.
  if (IsStatus4Length(strReply.size())) return ParseStatus4Reply(strReply, context, data);
  if (strReply.size() == SATO_STATUS5_LENGTH) return ParseStatus5Reply(strReply, context, data);
  return SENDER_FAILED;
}

CSatoCommandSenderStatus4::CSatoCommandSenderStatus4() : CSatoCommon(REQUEST_STATUS4, SATO_REPLY_STATUS4) {}

DWORD CSatoCommandSenderStatus4::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                               TSatoStatusResult& data) {
  return IsStatus4Length(strReply.size()) ? ParseStatus4Reply(strReply, context, data) : SENDER_FAILED;
}

CSatoCommandSenderStatus5::CSatoCommandSenderStatus5() : CSatoCommon(REQUEST_STATUS5, SATO_REPLY_STATUS5) {}

DWORD CSatoCommandSenderStatus5::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                               TSatoStatusResult& data) {
  return strReply.size() == SATO_STATUS5_LENGTH ? ParseStatus5Reply(strReply, context, data) : SENDER_FAILED;
}

// --- Configuration ---

CSatoCommandSenderAllParamsPC::CSatoCommandSenderAllParamsPC() : CSatoQuery(REQUEST_ALL_PARAMS, SATO_REPLY_ALL_PARAMS) {}

DWORD CSatoCommandSenderAllParamsPC::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                   TSatoStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  // Lines end in CR; a key missing from every line simply adds no value, and the query still
  // succeeds.
  const std::vector<std::string> vecLines = SplitString(strReply.c_str(), '\r');
  std::string strValue;
  if (FindKey(vecLines, "MAIN FW Ver:", strValue))
    result.AddValue(FirmwareVersion, TParameterValue(WidenReplyText(strValue)));
  // The counters are in millimetres.
  if (FindKey(vecLines, "Head Count1:", strValue))
    result.AddValue(HeadReplaceDistance, TParameterValue(LeadingNumber(strValue) / 1000.0, UNIT_M));
  if (FindKey(vecLines, "Life Count:", strValue))
    result.AddValue(TotalPrintLength, TParameterValue(LeadingNumber(strValue) / 1000.0, UNIT_M));
  if (FindKey(vecLines, "BATT_REMAIN:", strValue))
    result.AddValue(BatteryLevel, TParameterValue(LeadingInteger(strValue), UNIT_PERCENT));
  if (FindKey(vecLines, "BATT_HEALTH:", strValue))
    result.AddValue(BatteryHealthLevel, TParameterValue(BatteryHealthPercent(LeadingInteger(strValue)), UNIT_PERCENT));
  return SENDER_DONE;
}

CSatoCommandSenderFirmwareSB::CSatoCommandSenderFirmwareSB() : CSatoQuery(REQUEST_FIRMWARE_SB, SATO_REPLY_FIRMWARE_SB) {}

DWORD CSatoCommandSenderFirmwareSB::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TSatoStatusResult&) {
  if (strReply.empty() || strReply[0] != STX) return SENDER_FAILED;
  // Four tokens, each ended by a NUL, a blank or a dot; an empty or unended token fails the reply.
  std::string_view rest = std::string_view(strReply).substr(1);
  std::string strVersion;
  for (int nToken = 0; nToken < 4; ++nToken) {
    const size_t nEnd = rest.find_first_of(SB_SEPARATORS);
    // Two separators in a row give an empty token and fail, as does a fourth token with no
    // separator behind it.
    if (nEnd == std::string_view::npos || nEnd == 0) return SENDER_FAILED;
    if (nToken > 0) strVersion += '.';
    strVersion += rest.substr(0, nEnd);
    rest.remove_prefix(nEnd + 1);
  }
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(strVersion)));
  return SENDER_DONE;
}

CSatoCommandSenderFirmwareSY::CSatoCommandSenderFirmwareSY() : CSatoQuery(REQUEST_FIRMWARE_SY, SATO_REPLY_FIRMWARE_SY) {}

DWORD CSatoCommandSenderFirmwareSY::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TSatoStatusResult&) {
  const size_t nOpen = strReply.find('(');
  // Both parentheses must occur somewhere in the reply, in any order; the text starts behind the
  // first "(".
  if (nOpen == std::string::npos || strReply.find(')') == std::string::npos) return SENDER_FAILED;
  std::string_view text = std::string_view(strReply).substr(nOpen + 1);
  // The text ends at the first ")" or NUL behind "("; with neither it runs to the reply's end.
  text = text.substr(0, text.find_first_of(SY_END));
  const size_t nFirst = text.find_first_not_of(" (\t");
  text = nFirst == std::string_view::npos ? std::string_view() : text.substr(nFirst);
  // Blanks, tabs and stray parentheses are trimmed from both ends: "( V1.2 )" gives "V1.2"; text
  // of only those characters gives an empty version, which is still added.
  const size_t nLast = text.find_last_not_of(" )\t");
  text = nLast == std::string_view::npos ? std::string_view() : text.substr(0, nLast + 1);
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(std::string(text))));
  return SENDER_DONE;
}
