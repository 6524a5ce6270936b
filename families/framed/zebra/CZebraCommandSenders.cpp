/*
 * Builds the Zebra status queries and decodes their replies. Each sender's Init queues a request
 * on the communicator's writer and arms its reader with the markers or byte count that end the
 * reply. ParseResponse then turns the collected reply into entries of the context's TStatusResult
 * and returns SENDER_DONE or SENDER_FAILED. Tilde commands go out through AskTilde, which puts the
 * configured prefix before every command part. SGD queries go out through AskGetvar, and the
 * shared CZebraCommandSenderSgd::ParseResponse rejects the quoted "?" answer before a subclass
 * reads the value. Values that one sender leaves for a later one, such as the reply form and the
 * cartridge's total label count, live in TZebraStatusResult.
 */
#include "CZebraCommandSenders.h"

#include "AsciiControl.h"
#include "TPortHandlerClass.h"
#include "TextFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>

// Each row's selector is one bit of the ERRORS flag word, so a word with several bits set adds one
// entry per matching row, in table order. For example, flags 0x5 add HeadOpen (0x4) and then
// PaperOut (0x1).
const TZebraStatusRow g_aZebraHqesErrors[ZEBRA_HQES_ERROR_ROWS] = {
    {0x200, 103, Zebra_ERR_ZPL_PRINTHEAD_THERMISTOR_OPEN, STATUS_TYPE_ERROR},
    {0x100, 104, Zebra_ERR_ZPL_INVALID_FIRMWARE_CONFIGURATION, STATUS_TYPE_ERROR},
    {0x80, 105, PrintheadError, STATUS_TYPE_ERROR},
    {0x40, 106, Zebra_ERR_ZPL_BAD_PRINTHEAD_ELEMENT, STATUS_TYPE_ERROR},
    {0x20, 107, MotorOverheat, STATUS_TYPE_ERROR},
    {0x10, 108, PrintheadOverheat, STATUS_TYPE_ERROR},
    {0x8, 109, CutterFault, STATUS_TYPE_ERROR},
    {0x4, 110, HeadOpen, STATUS_TYPE_ERROR},
    {0x2, 111, RibbonOut, STATUS_TYPE_ERROR},
    {0x1, 112, PaperOut, STATUS_TYPE_ERROR},
    {0x8000, 4101, Zebra_ERR_ZPL_CLEAR_PAPER_PATH_FAILED, STATUS_TYPE_ERROR},
    {0x4000, 4102, Zebra_ERR_ZPL_PAPER_FEED_ERROR, STATUS_TYPE_ERROR},
    {0x2000, 4103, Zebra_ERR_ZPL_PRESENTER_NOT_RUNNING, STATUS_TYPE_ERROR},
    {0x1000, 4104, PaperJam, STATUS_TYPE_ERROR},
    {0x80000, 4105, Zebra_ERR_ZPL_BLACK_MARK_NOT_FOUND, STATUS_TYPE_ERROR},
    {0x40000, 4106, Zebra_ERR_ZPL_BLACK_MARK_CALABRATE_ERROR, STATUS_TYPE_ERROR},
    {0x20000, 4107, Zebra_ERR_ZPL_RETRACT_FUNCTION_TIMED_OUT, STATUS_TYPE_ERROR},
    {0x10000, 4108, Paused, STATUS_TYPE_WARNING_STOPPED},
};

// Rows are matched by bit against the WARNINGS flag word, so table order sets the order of
// entries, not the bit order. A word of 0x009 adds PaperLow before
// Zebra_WRN_ZPL_NEED_TO_CALIBRATE_MEDIA.
const TZebraStatusRow g_aZebraHqesWarnings[ZEBRA_HQES_WARNING_ROWS] = {
    {0x008, 4301, PaperLow, STATUS_TYPE_WARNING},
    {0x004, 303, Zebra_WRN_ZPL_REPLACE_PRINTHEAD, STATUS_TYPE_WARNING},
    {0x002, 304, PrintheadCleaningRequired, STATUS_TYPE_WARNING},
    {0x001, 305, Zebra_WRN_ZPL_NEED_TO_CALIBRATE_MEDIA, STATUS_TYPE_WARNING},
    {0x010, 4302, Zebra_WRN_ZPL_SENSOR_1_PAPER_BEFORE_HEAD, STATUS_TYPE_WARNING},
    {0x020, 4303, Zebra_WRN_ZPL_SENSOR_2_BLACK_MARK, STATUS_TYPE_WARNING},
    {0x040, 4304, Zebra_WRN_ZPL_SENSOR_3_PAPER_AFTER_HEAD, STATUS_TYPE_WARNING},
    {0x080, 4305, Zebra_WRN_ZPL_SENSOR_4_LOOP_READY, STATUS_TYPE_WARNING},
    {0x100, 4306, Zebra_WRN_ZPL_SENSOR_5_PRESENTER, STATUS_TYPE_WARNING},
    {0x200, 4307, Zebra_WRN_ZPL_SENSOR_6_RETRACT_READY, STATUS_TYPE_WARNING},
    {0x400, 4308, Zebra_WRN_ZPL_SENSOR_7_IN_RETRACT, STATUS_TYPE_WARNING},
    {0x800, 4309, Zebra_WRN_ZPL_SENSOR_8_AT_BIN, STATUS_TYPE_WARNING},
};

// Selected by the index of a ~HS field (counted over the three reply blocks) that is 1.
const TZebraStatusRow g_aZebraHostStatus[ZEBRA_HOST_STATUS_ROWS] = {
    {1, 2, PaperOut, STATUS_TYPE_ERROR},
    {5, 3, MemoryFull, STATUS_TYPE_ERROR},
    {7, 5, Zebra_ERR_ZPL_PART_FORM_FLAG, STATUS_TYPE_ERROR},
    {9, 6, Zebra_ERR_ZPL_CORRUPT_RAM, STATUS_TYPE_ERROR},
    {14, 7, HeadOpen, STATUS_TYPE_ERROR},
    {15, 8, RibbonOut, STATUS_TYPE_ERROR},
    {6, 4, Zebra_ERR_ZPL_COMM_DIAG_MODE, STATUS_TYPE_WARNING},
    {19, 9, LabelWaiting, STATUS_TYPE_INFO},
    {2, 1, Paused, STATUS_TYPE_WARNING_STOPPED},
    {10, 10, PrintheadTooCold, STATUS_TYPE_WARNING},
    {11, 11, PrintheadOverheat, STATUS_TYPE_ERROR},
};

namespace {

constexpr BYTE ZEBRA_ALTERNATE_PREFIX = 0x10;
constexpr int HOST_STATUS_BYTES = 80;      // a ~HS reply is complete once this much has arrived
// ParseHostStatus reads only the last this many blocks of a reply.
constexpr size_t HOST_STATUS_BLOCKS = 3;
constexpr size_t HOST_STATUS_NUMBERS = 25;  // fields of the three blocks together
// Index into the numbers of the three blocks taken as one run, counted from 0 across block
// boundaries.
constexpr size_t HOST_STATUS_FORMATS_WAITING = 4;
// Also an index into that same run; it becomes dwLabelsRemaining, which the combined query copies
// into the job counter.
constexpr size_t HOST_STATUS_LABELS_REMAINING = 20;

// Passed element by element, so STX is a one-byte start marker and ETX a one-byte end marker.
const BYTE STX_ETX[] = {STX, ETX};
// Serves as both the start marker and the end marker of an SGD reply, so the frame runs from the
// first quote to the next one.
const BYTE QUOTE[] = {'"'};

// A printer set up for it takes DLE instead of "~" in front of its tilde commands, so that "~"
// can appear in label data.
char CommandPrefix(const CPortCommunicator& communicator) {
  // The cast yields null when the owner is not a TPortHandlerClassCommon, and then the plain "~"
  // is used.
  auto* pHandler = dynamic_cast<TPortHandlerClassCommon*>(communicator.Owner());
  return pHandler && pHandler->GetSettingsOption() == 1 ? static_cast<char>(ZEBRA_ALTERNATE_PREFIX) : '~';
}

void Queue(CPortCommunicator& communicator, const std::string& strRequest) {
  // The request goes out with its exact byte length; no terminator beyond what the caller put into
  // the string.
  communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
}

// Queues a tilde command ("HQES" ...), each of its parts behind its own prefix, and arms the
// reader with the two markers.
void AskTilde(CPortCommunicator& communicator, std::initializer_list<const char*> commands, const void* pStart,
              int nStartLength, const void* pEnd, int nEndLength, int nMode) {
  std::string strRequest;
  // Every part gets its own prefix, so {"HQES\r\n", "HS\r\n"} becomes "~HQES\r\n~HS\r\n", or the
  // same with DLE in place of each "~".
  for (const char* pszCommand : commands) strRequest += CommandPrefix(communicator) + std::string(pszCommand);
  Queue(communicator, strRequest);
  communicator.Reader().SetResponseMarkers(pStart, nStartLength, pEnd, nEndLength, nMode);
}

// A tilde command whose reply is one STX ... ETX frame.
void AskStxEtx(CPortCommunicator& communicator, const char* pszCommand) {
  // Lengths of 1 make the reader look for the single STX and ETX bytes.
  AskTilde(communicator, {pszCommand}, &STX_ETX[0], 1, &STX_ETX[1], 1, FRAME_START_BEFORE_END);
}

// An SGD query; it carries no prefix. The reply is the value in double quotes.
void AskGetvar(CPortCommunicator& communicator, const char* pszVariable) {
  // For "appl.name" the request is: ! U1 getvar "appl.name" followed by a blank and CR LF.
  Queue(communicator, std::string("! U1 getvar \"") + pszVariable + "\" \r\n");
  communicator.Reader().SetResponseMarkers(QUOTE, 1, QUOTE, 1, FRAME_START_BEFORE_END);
}


// Base 10, leading blanks and a sign allowed, up to the first other character; 0 without digits.
int64_t ReadInteger(const std::string& strText) { return std::strtoll(strText.c_str(), nullptr, 10); }

double ReadDecimal(const std::string& strText) { return std::strtod(strText.c_str(), nullptr); }

// The value between the frame's two framing bytes.
std::string Inner(const std::string& strFrame) {
  // "\"85%\"" gives "85%"; a frame of zero or one byte gives an empty string rather than throwing.
  return strFrame.size() < 2 ? std::string() : strFrame.substr(1, strFrame.size() - 2);
}

void EraseAll(std::string& strText, const std::string& strPart) {
  // Each search restarts at the front, so occurrences that an erase brings together are removed as
  // well.
  for (size_t nAt; (nAt = strText.find(strPart)) != std::string::npos;) strText.erase(nAt, strPart.size());
}

// An odometer value the printer gives as '856 INCHES, 2174 CENTIMETERS' (quotes included): the
// inches before the first comma.
int64_t ReadInches(const std::string& strFrame) {
  // The frame still carries its opening quote, so the first piece is "\"856 INCHES". Removing "
  // INCHES" and the quote leaves "856", which reads as 856.
  std::vector<std::string> vecPieces = SplitString(strFrame.c_str(), ',');
  if (vecPieces.empty()) return 0;
  std::string strValue = vecPieces.front();
  EraseAll(strValue, " INCHES");
  EraseAll(strValue, "\"");
  return ReadInteger(strValue);
}

void AddRows(DWORD dwValue, const TZebraStatusRow* pTable, size_t nRows, TStatusResult& result) {
  for (const TZebraStatusRow& row : std::span(pTable, nRows))
    if (row.dwSelector & dwValue) result.AddStatusCodeWithType(row.eID, row.eType);
}

// "LABEL: value" of ~HQOD and ~HQPH. A printer set to metric units gives centimetres, reported as
// metres rounded half away from zero; otherwise the value is in inches.
void ParseOdometerLine(const std::string& strLine, EParameterID eParameter, TStatusResult& result) {
  std::vector<std::string> vecPieces = SplitString(strLine.c_str(), ':');
  if (vecPieces.size() < 2) return;
  int64_t nValue = ReadInteger(vecPieces[1]);
  EParameterUnit eUnit = UNIT_INCHES;
  if (vecPieces[1].find("cm") != std::string::npos) {
    // Adding half a hundred before the integer division rounds half away from zero. For example,
    // 21741 cm becomes 21791 / 100 = 217 m, and -149 cm becomes -199 / 100 = -1 m.
    nValue = (nValue >= 0 ? nValue + 50 : nValue - 50) / 100;
    eUnit = UNIT_M;
  }
  result.AddValue(eParameter, TParameterValue(nValue, eUnit));
}

bool Contains(const std::string& strText, const char* pszPart) { return strText.find(pszPart) != std::string::npos; }

// A field of a status reply is a number and nothing else: blanks around it, a sign and at least one
// digit of the base. Garbage between the framing bytes must not read as a row of zeros.
bool IsNumberField(const std::string& strField, bool bHex) {
  // A field of blanks only, or an empty field, is not a number.
  const size_t nFirst = strField.find_first_not_of(' ');
  if (nFirst == std::string::npos) return false;
  size_t nAt = nFirst;
  // Hex fields take no sign, so "-5" fails in hex mode.
  if (!bHex && (strField[nAt] == '-' || strField[nAt] == '+')) ++nAt;
  const size_t nDigits = nAt;
  auto IsDigit = [bHex](char ch) { return bHex ? isxdigit(static_cast<BYTE>(ch)) : isdigit(static_cast<BYTE>(ch)); };
  while (nAt < strField.size() && IsDigit(strField[nAt])) ++nAt;
  // No digits after the optional sign, as in "+", is refused.
  if (nAt == nDigits) return false;
  // Anything but blanks after the digits fails the field. "12 " passes, while "1 2" and "0x5"
  // fail.
  return strField.find_first_not_of(' ', nAt) == std::string::npos;
}

// The line behind the label has arrived whole: a CR LF follows the label.
bool HasWholeLine(const std::string& strReply, const char* pszLabel) {
  const size_t nLabel = strReply.find(pszLabel);
  // The CR LF is searched from the label on, so a line break earlier in the reply does not count.
  return nLabel != std::string::npos && strReply.find("\r\n", nLabel) != std::string::npos;
}

}  // namespace

// Positions are inclusive. "\x02ab\x03" gives the pair (1, 2). An ETX with no open block and a
// block with no ETX yet add nothing.
std::vector<std::pair<size_t, size_t>> SplitStxEtxBlocks(const std::string& strText) {
  std::vector<std::pair<size_t, size_t>> vecBlocks;
  bool bInBlock = false;
  size_t nStart = 0;
  for (size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] == STX) {
      bInBlock = true;  // a second STX restarts the block
      nStart = i;
    } else if (strText[i] == ETX && bInBlock) {
      bInBlock = false;
      // An STX directly followed by ETX adds no pair, so every pair has first <= last.
      if (i > nStart + 1) vecBlocks.emplace_back(nStart + 1, i - 1);
    }
  }
  return vecBlocks;
}

bool ParseHqesLine(const std::string& strReply, const char* pszLabel, const TZebraStatusRow* pTable, size_t nRows,
                   TStatusResult& result) {
  const size_t nLabel = strReply.find(pszLabel);
  if (nLabel == std::string::npos) return false;
  const size_t nEnd = strReply.find("\r\n", nLabel);
  if (nEnd == std::string::npos) return false;
  // "ERRORS: 1 00000000 00000005": the second piece says whether any flag is set, the fourth holds
  // the flags of the first word.
  std::vector<std::string> vecPieces = SplitString(strReply.substr(nLabel, nEnd - nLabel).c_str(), ' ');
  // The line must split into exactly the label, a 0 or 1 flag, and two hexadecimal words. Anything
  // else fails rather than reading as no flags.
  if (vecPieces.size() != 4 || (vecPieces[1] != "0" && vecPieces[1] != "1") || !IsNumberField(vecPieces[2], true) ||
      !IsNumberField(vecPieces[3], true))
    return false;
  // A 0 in the second piece means no flags, so the flag words are not read and nothing is added.
  if (vecPieces[1] != "1") return true;
  // Only the last word is decoded; the third piece is checked for form but adds no entries.
  const unsigned long dwFlags = std::stoul(vecPieces[3], nullptr, 16);
  // Because unsigned long must be 32 bits here, a word beyond 0xFFFFFFFF makes stoul throw instead
  // of being cut down to fit.
  static_assert(sizeof(dwFlags) == sizeof(DWORD), "a flag word needing more than 32 bits must be refused");
  AddRows(dwFlags, pTable, nRows, result);
  return true;
}

bool ParseHostStatus(const std::string& strReply, THostStatusCounts& counts, TStatusResult& result) {
  const std::vector<std::pair<size_t, size_t>> vecBlocks = SplitStxEtxBlocks(strReply);
  // Counts and result are left untouched on this and every other early false.
  if (vecBlocks.size() < HOST_STATUS_BLOCKS) return false;
  // Blocks in front of the last three (a ~HQES answer, say) belong to another reply.
  std::vector<int32_t> vecNumbers;
  // With five blocks, say two from a ~HQES answer and three of ~HS, i runs over blocks 2, 3 and 4.
  for (size_t i = vecBlocks.size() - HOST_STATUS_BLOCKS; i < vecBlocks.size(); ++i) {
    const auto [nFirst, nLast] = vecBlocks[i];
    for (const std::string& strPiece : SplitString(strReply.substr(nFirst, nLast - nFirst + 1).c_str(), ',')) {
      // A single bad field fails the whole reply, even when earlier blocks have already been read.
      if (!IsNumberField(strPiece, false)) return false;
      // The field has already passed IsNumberField, so strtol reads all of it.
      vecNumbers.push_back(static_cast<int32_t>(std::strtol(strPiece.c_str(), nullptr, 10)));
    }
  }
  // More than 25 numbers are accepted; only indices up to the highest selector are read.
  if (vecNumbers.size() < HOST_STATUS_NUMBERS) return false;
  // The counts are set only after the field count check, so a failed reply leaves the caller's
  // zeros in place.
  counts.dwFormatsWaiting = static_cast<DWORD>(vecNumbers[HOST_STATUS_FORMATS_WAITING]);
  counts.dwLabelsRemaining = static_cast<DWORD>(vecNumbers[HOST_STATUS_LABELS_REMAINING]);
  // A selector is a field index into the joined numbers. Only a field equal to exactly 1 adds its
  // entry, so values such as 2 add nothing.
  for (const TZebraStatusRow& row : g_aZebraHostStatus)
    if (row.dwSelector < vecNumbers.size() && vecNumbers[row.dwSelector] == 1)
      result.AddStatusCodeWithType(row.eID, row.eType);
  return true;
}

namespace {

// The ~HS part of a reply: its entries, and the formats waiting for the handler's job check.
// A reply that is not the ~HS form fails the query.
bool TakeHostStatus(const std::string& strReply, TStatusQueryContext& context, TZebraStatusResult& data,
                    THostStatusCounts& counts) {
  // Parse failure does not stop the two writes below; the counts then stay as the caller made
  // them, which is 0 in both callers.
  const bool bRead = ParseHostStatus(strReply, counts, *context.m_pResult);
  // The target is optional; when it is set, it gets the formats-waiting count for the handler's
  // job check.
  if (data.m_pdwLabelsOnPrinter) *data.m_pdwLabelsOnPrinter = counts.dwFormatsWaiting;
  data.m_eReplyForm = ZEBRA_REPLY_HS;
  return bRead;
}

// Looks for the "ERRORS:" line and applies the error table to its flag word.
bool ParseHqesErrors(const std::string& strReply, TStatusResult& result) {
  return ParseHqesLine(strReply, "ERRORS:", g_aZebraHqesErrors, ZEBRA_HQES_ERROR_ROWS, result);
}

// Looks for the "WARNINGS:" line and applies the warning table to its flag word.
bool ParseHqesWarnings(const std::string& strReply, TStatusResult& result) {
  return ParseHqesLine(strReply, "WARNINGS:", g_aZebraHqesWarnings, ZEBRA_HQES_WARNING_ROWS, result);
}

}  // namespace

// --- Tilde queries ---

void CZebraCommandSenderStatusHQHS::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // Either reply may come: ~HQES ends in CR LF ETX, every ~HS block in ETX CR LF.
  const BYTE abCrLfEtx[] = {'\r', '\n', ETX};
  const BYTE abEtxCrLf[] = {ETX, '\r', '\n'};
  // The reader completes on whichever marker it meets, because it cannot know in advance which of
  // the two commands the printer answered.
  AskTilde(communicator, {"HQES\r\n", "HS\r\n"}, abCrLfEtx, sizeof(abCrLfEtx), abEtxCrLf, sizeof(abEtxCrLf),
           FRAME_EITHER_MARKER);
}

DWORD CZebraCommandSenderStatusHQHS::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                   TZebraStatusResult& data) {
  TStatusResult& result = *context.m_pResult;
  // Both labels together mark a ~HQES answer; any other reply is read as ~HS, even if it holds
  // only one of the two labels.
  if (Contains(strReply, "ERRORS:") && Contains(strReply, "WARNINGS:")) {
    // Errors are added before warnings are checked, so a failed warnings line still leaves the
    // error entries in the result.
    if (!ParseHqesErrors(strReply, result) || !ParseHqesWarnings(strReply, result)) return SENDER_FAILED;
    data.m_eReplyForm = ZEBRA_REPLY_HQES;
    return SENDER_DONE;
  }
  THostStatusCounts counts;
  const bool bRead = TakeHostStatus(strReply, context, data, counts);
  // Set on both outcomes; a reply that fails to parse leaves the counter at 0.
  context.m_pStatus->dwJobCounter = counts.dwLabelsRemaining;
  return bRead ? SENDER_DONE : SENDER_FAILED;
}

void CZebraCommandSenderStatusHQ::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // The two labels serve as the reader's start and end markers instead of STX and ETX.
  AskTilde(communicator, {"HQES"}, "ERRORS:", 7, "WARNINGS:", 9, FRAME_START_END_REST);
}

DWORD CZebraCommandSenderStatusHQ::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TZebraStatusResult& data) {
  data.m_eReplyForm = ZEBRA_REPLY_HQES;
  // A missing or malformed ERRORS line fails at once; the reply form is already recorded as ~HQES.
  if (!ParseHqesErrors(strReply, *context.m_pResult)) return SENDER_FAILED;
  // The reply counts as complete once "WARNINGS:" is there; a line still on its way reads as no
  // warnings, a whole line must be one.
  if (!ParseHqesWarnings(strReply, *context.m_pResult) && HasWholeLine(strReply, "WARNINGS:")) return SENDER_FAILED;
  return SENDER_DONE;
}

// The reader waits for a fixed number of bytes and ignores markers, so the three blocks are only
// split apart in ParseHostStatus.
void CZebraCommandSenderStatusHS::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // No markers: the reply counts as complete once its length has arrived.
  AskTilde(communicator, {"HS\r\n"}, nullptr, HOST_STATUS_BYTES, nullptr, 0, FRAME_BYTE_COUNT);
}

DWORD CZebraCommandSenderStatusHS::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TZebraStatusResult& data) {
  THostStatusCounts counts;
  // Both counts are discarded here; only the status entries and the optional formats-waiting value
  // remain.
  return TakeHostStatus(strReply, context, data, counts) ? SENDER_DONE : SENDER_FAILED;
}

void CZebraCommandSenderFirmwareHI::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // Single STX ... ETX frame; the reply arrives with its framing bytes, so the first field begins
  // with STX.
  AskStxEtx(communicator, "HI\r\n");
}

DWORD CZebraCommandSenderFirmwareHI::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                   TZebraStatusResult&) {
  // "ZD420-300dpi,V84.20.18Z,12,8176KB": model, firmware, dots per millimetre, memory.
  std::vector<std::string> vecFields = SplitString(strReply.c_str(), ',');
  // A reply with no comma cannot carry the firmware field and fails.
  if (vecFields.size() < 2) return SENDER_FAILED;
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(vecFields[1])));
  return SENDER_DONE;
}

void CZebraCommandSenderTotalPrintLengthHQOD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // Unlike HI and HS, no CR LF follows the command.
  AskStxEtx(communicator, "HQOD");
}

DWORD CZebraCommandSenderTotalPrintLengthHQOD::ParseResponse(const std::string& strReply,
                                                             TStatusQueryContext& context, TZebraStatusResult&) {
  // Only the first line that holds the label is used; if no line holds it, the query fails.
  for (const std::string& strLine : SplitString(strReply.c_str(), '\n')) {
    if (!Contains(strLine, "TOTAL NONRESETTABLE")) continue;
    ParseOdometerLine(strLine, TotalPrintLength, *context.m_pResult);
    return SENDER_DONE;
  }
  return SENDER_FAILED;
}

void CZebraCommandSenderHeadNewHQPH::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // Again sent without CR LF behind it.
  AskStxEtx(communicator, "HQPH");
}

DWORD CZebraCommandSenderHeadNewHQPH::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                    TZebraStatusResult&) {
  // "LAST CLEANED: 257 \"", then a "# DISTANCE" header over the heads' history, the current head
  // first ("1: 1489 \"").
  enum { BEFORE_HISTORY, CLEANED_SEEN, IN_HISTORY, HEAD_SEEN } ePhase = BEFORE_HISTORY;
  // The phase makes "1:" count only after the "DISTANCE" header, so a "1:" in an earlier line is
  // not taken as the current head.
  for (const std::string& strLine : SplitString(strReply.c_str(), '\n')) {
    if (Contains(strLine, "LAST CLEANED")) {
      ePhase = CLEANED_SEEN;
      ParseOdometerLine(strLine, HeadCleanDistance, *context.m_pResult);
    }
    if (Contains(strLine, "DISTANCE")) ePhase = IN_HISTORY;
    // Once the head line is taken the phase leaves IN_HISTORY, so later head lines ("2:", "11:")
    // add nothing, unless another "DISTANCE" line resets it.
    if (ePhase == IN_HISTORY && Contains(strLine, "1:")) {
      ePhase = HEAD_SEEN;
      ParseOdometerLine(strLine, HeadReplaceDistance, *context.m_pResult);
    }
  }
  // Done even when neither line was found; then the result simply gains no entries.
  return SENDER_DONE;
}

// --- Value queries ---

DWORD CZebraCommandSenderSgd::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                            TZebraStatusResult& data) {
  // A frame shorter than three bytes cannot hold a quoted value. The printer's quoted "?" for an
  // unknown variable fails the state here, before any subclass parses it.
  if (strReply.size() < 3 || strReply.compare(0, 3, "\"?\"") == 0) return SENDER_FAILED;
  return ParseValue(strReply, context, data) ? SENDER_DONE : SENDER_FAILED;
}

void CZebraCommandSenderFirmwareSGD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "appl.name");
}

bool CZebraCommandSenderFirmwareSGD::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                TZebraStatusResult&) {
  // The firmware text is stored as given, quotes stripped, with no check of its form.
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(Inner(strFrame))));
  return true;
}

void CZebraCommandSenderTotalPrintLengthSGD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "odometer.total_print_length");
}

bool CZebraCommandSenderTotalPrintLengthSGD::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                        TZebraStatusResult&) {
  // ReadInches keeps only the inches before the first comma; the centimetre part is dropped.
  context.m_pResult->AddValue(TotalPrintLength, TParameterValue(ReadInches(strFrame), UNIT_INCHES));
  return true;
}

void CZebraCommandSenderTotalPrintCountSGD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "odometer.total_label_count");
}

bool CZebraCommandSenderTotalPrintCountSGD::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                       TZebraStatusResult&) {
  // A value with no leading digits stores 0 and still succeeds.
  context.m_pResult->AddValue(TotalPrintCount, TParameterValue(ReadInteger(Inner(strFrame)), UNIT_NONE));
  return true;
}

void CZebraCommandSenderHeadCleanSGD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "odometer.headclean");
}

bool CZebraCommandSenderHeadCleanSGD::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                 TZebraStatusResult&) {
  // Same inch extraction as the total print length.
  context.m_pResult->AddValue(HeadCleanDistance, TParameterValue(ReadInches(strFrame), UNIT_INCHES));
  return true;
}

void CZebraCommandSenderHeadNewSGD::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "odometer.headnew");
}

bool CZebraCommandSenderHeadNewSGD::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                               TZebraStatusResult&) {
  // Same inch extraction as the total print length.
  context.m_pResult->AddValue(HeadReplaceDistance, TParameterValue(ReadInches(strFrame), UNIT_INCHES));
  return true;
}

void CZebraCommandSenderConsumablePartNumber::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "media.cartridge.part_number");
}

bool CZebraCommandSenderConsumablePartNumber::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                         TZebraStatusResult&) {
  // An empty quoted value is stored as an empty text, not refused.
  context.m_pResult->AddConsumableValue(Media, PartNumber, TParameterValue(WidenReplyText(Inner(strFrame))));
  return true;
}

void CZebraCommandSenderConsumableSerialNumber::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "media.cartridge.serial_number");
}

bool CZebraCommandSenderConsumableSerialNumber::ParseValue(const std::string& strFrame,
                                                           TStatusQueryContext& context, TZebraStatusResult&) {
  // An empty quoted value is stored as an empty text, not refused.
  context.m_pResult->AddConsumableValue(Media, SerialNumber, TParameterValue(WidenReplyText(Inner(strFrame))));
  return true;
}

void CZebraCommandSenderConsumableLabelCount::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "media.cartridge.total_label_cnt");
}

bool CZebraCommandSenderConsumableLabelCount::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                         TZebraStatusResult& data) {
  // A total that does not read as a number becomes 0, which the later level step treats as
  // unknown.
  const int64_t nCount = ReadInteger(Inner(strFrame));
  // The chain asks for the remaining labels right after this, and their level needs the total.
  data.m_dwCartridgeLabelCount = static_cast<DWORD>(nCount);
  // The count is also reported as the consumable's total count.
  context.m_pResult->AddConsumableValue(Media, TotalCount, TParameterValue(nCount, UNIT_NONE));
  return true;
}

void CZebraCommandSenderConsumableLabelsRemaining::Init(CPortCommunicator& communicator, TZebraStatusResult&,
                                                        DWORD) {
  AskGetvar(communicator, "media.cartridge.labels_remaining");
}

bool CZebraCommandSenderConsumableLabelsRemaining::ParseValue(const std::string& strFrame,
                                                              TStatusQueryContext& context, TZebraStatusResult& data) {
  // The raw remaining count is reported before the level is worked out from it.
  const int64_t nRemaining = ReadInteger(Inner(strFrame));
  context.m_pResult->AddConsumableValue(Media, RemainingVolume, TParameterValue(nRemaining, UNIT_NONE));
  // An unknown total (0) divides by 1; the level is not clamped. A remaining count too large to
  // scale saturates instead of overflowing.
  const int64_t nTotal = data.m_dwCartridgeLabelCount != 0 ? data.m_dwCartridgeLabelCount : 1;
  int64_t nScaled;
  // A GCC/Clang builtin that reports whether nRemaining * 100 fits in int64_t; when it does not
  // fit, nScaled is replaced by the limit below.
  if (__builtin_mul_overflow(nRemaining, int64_t{100}, &nScaled))
    nScaled = nRemaining < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  context.m_pResult->AddConsumableValue(Media, Level, TParameterValue(nScaled / nTotal, UNIT_PERCENT));
  return true;
}

void CZebraCommandSenderBatteryLevel::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "power.percent_full");
}

bool CZebraCommandSenderBatteryLevel::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                 TZebraStatusResult&) {
  // The frame still has its quotes; Inner strips them before the percent sign is found.
  const std::string strValue = Inner(strFrame);  // "85%"
  const size_t nPercent = strValue.find('%');
  // A value without "%" fails the state instead of being read as a plain number.
  if (nPercent == std::string::npos) return false;
  // Only the text in front of "%" is read, so "85%" reports 85.
  context.m_pResult->AddValue(BatteryLevel, TParameterValue(ReadInteger(strValue.substr(0, nPercent)), UNIT_PERCENT));
  return true;
}

void CZebraCommandSenderBatteryVolt::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "power.voltage");
}

bool CZebraCommandSenderBatteryVolt::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                TZebraStatusResult&) {
  // The voltage is read with strtod, so a fraction such as "7.92" is kept, and text without a
  // leading number gives 0.0.
  context.m_pResult->AddValue(BatteryVoltage, TParameterValue(ReadDecimal(Inner(strFrame)), UNIT_VOLTS));
  return true;
}

void CZebraCommandSenderBatteryHealth::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  AskGetvar(communicator, "power.percent_health");
}

bool CZebraCommandSenderBatteryHealth::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                                  TZebraStatusResult&) {
  context.m_pResult->AddValue(BatteryHealthLevel, TParameterValue(ReadInteger(Inner(strFrame)), UNIT_PERCENT));
  return true;
}

void CZebraCommandSenderBatteryOld::Init(CPortCommunicator& communicator, TZebraStatusResult&, DWORD) {
  // Not a getvar query: the reply is an STX ... ETX frame, yet it still passes through the SGD
  // length and "?" check before ParseValue.
  AskStxEtx(communicator, "HB");
}

bool CZebraCommandSenderBatteryOld::ParseValue(const std::string& strFrame, TStatusQueryContext& context,
                                               TZebraStatusResult&) {
  // STX "bb.bb,hh.hh,bb.bb" ETX, optionally padded: the second field is the battery voltage.
  std::vector<std::string> vecFields = SplitCommaList(Inner(strFrame));
  // Fewer than three fields fails the state, even though only the second is read.
  if (vecFields.size() < 3) return false;
  std::string strVolts = vecFields[1];
  // Padding blanks inside the field are removed before the voltage is read.
  std::erase_if(strVolts, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; });
  context.m_pResult->AddValue(BatteryVoltage, TParameterValue(ReadDecimal(strVolts), UNIT_VOLTS));
  return true;
}
