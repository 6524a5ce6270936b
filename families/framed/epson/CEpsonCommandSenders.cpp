/*
 * Sends the Epson status queries and turns their replies into status entries, consumable levels
 * and device values. Each sender's Init calls Ask to queue its query and tell the reader which
 * reply state comes next. Its ParseResponse then hands the framed reply to one of the shared
 * parsers. Those parsers cut a code, a number or a comma list out of the reply and look codes up
 * in the tables at the top, which map each printer code to a status and a native code. The result
 * object is shared across a poll, so a parser sees what earlier ones added; this is how semaphore
 * levels yield to cartridge levels.
 */
#include "CEpsonCommandSenders.h"

#include "AsciiControl.h"
#include "CEpsonPortReader.h"
#include "TextFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// Lookup goes by the code text. Several codes map to the same status (CO, CS and CF all give
// CoverOpen), but each keeps its own native code.
const TEpsonStatusCode g_aEpsonErrorCodes[23] = {
    {1, EPSON_ERROR_NE, L"NE"},         {2, EPSON_ERROR_FE, L"FE"},          {3, EPSON_ERROR_NI, L"NI"},
    {4, CoverOpen, L"CO"},              {5, OutOfInk, L"IE"},                {6, PaperJam, L"SJ"},
    {7, PaperOut, L"SN"},               {8, ReplaceMaintenanceBox, L"MF"},   {9, MediaError, L"SS"},
    {10, MediaError, L"ST"},            {11, EPSON_ERROR_SR, L"SR"},         {12, EPSON_ERROR_CI, L"CI"},
    {13, MissingMaintenanceBox, L"MN"}, {14, EPSON_ERROR_CM, L"CM"},         {15, EPSON_ERROR_SE, L"SE"},
    {16, EPSON_ERROR_LT, L"LT"},        {17, CoverOpen, L"CS"},              {18, CoverOpen, L"CF"},
    {19, EPSON_ERROR_CR, L"CR"},        {20, EPSON_ERROR_CG, L"CG"},         {21, EPSON_ERROR_SC, L"SC"},
    {22, EPSON_ERROR_IC, L"IC"},        {23, EPSON_ERROR_MC, L"MC"},
};

const TEpsonStatusCode g_aEpsonOperationCodes[10] = {
    {1001, EPSON_OPERATION_ER, L"ER"}, {1002, EPSON_OPERATION_SP, L"SP"}, {1003, Printing, L"PR"},
    {1004, Online, L"WT"},             {1005, Online, L"IL"},             {1006, Paused, L"PS"},
    {1007, Busy, L"CL"},               {1008, EPSON_OPERATION_FC, L"FC"}, {1009, Shutdown, L"OF"},
    {1010, EPSON_OPERATION_UP, L"UP"},
};

const TEpsonStatusCode g_aEpsonBufferCodes[1] = {{12004, MemoryFull, L"T"}};

const TEpsonStatusCode g_aEpsonPanelCodes[3] = {
    {13000, EPSON_PANEL_UN, L"UN"}, {13001, MemoryFull, L"SF"}, {13002, EPSON_PANEL_NC, L"NC"}};

// One pair per ink colour, in g_aEpsonInkConsumables order. Only RR and NA map to statuses; the
// other semaphores give a level alone.
const TEpsonStatusCode g_aEpsonInkSemaphoreCodes[EPSON_INK_COLOURS][2] = {
    {{10004, InkLow, L"RR"}, {10005, NoInkCartridge, L"NA"}},
    {{10011, InkLow, L"RR"}, {10012, NoInkCartridge, L"NA"}},
    {{10018, InkLow, L"RR"}, {10019, NoInkCartridge, L"NA"}},
    {{10025, InkLow, L"RR"}, {10026, NoInkCartridge, L"NA"}},
};

const TEpsonStatusCode g_aEpsonCleaningSemaphoreCodes[2] = {
    {10032, ReplaceMaintenanceBox, L"RR"}, {10033, MissingMaintenanceBox, L"NA"}};

// The first four rows are the per-colour low-ink warnings, and every row keeps its own native
// code.
const TEpsonStatusCode g_aEpsonWarningCodes[9] = {
    {11000, InkLow, L"IC1"},
    {11001, InkLow, L"IM1"},
    {11002, InkLow, L"IY1"},
    {11003, InkLow, L"IK1"},
    {11004, EPSON_WARNING_MNF, L"MNF"},
    {11005, EPSON_WARNING_NCR, L"NCR"},
    {11006, EPSON_WARNING_NSU, L"NSU"},
    {11007, EPSON_WARNING_WSC, L"WSC"},
    {11008, EPSON_WARNING_WNC, L"WNC"},
};

const EConsumableID g_aEpsonInkConsumables[EPSON_INK_COLOURS] = {BlackInk, CyanInk, MagentaInk, YellowInk};

namespace {

// Ends the single-list replies. The IC reply separates its three lists with CR_LF instead.
constexpr const char* ETX_TEXT = "\x03";
constexpr const char* CR_LF = "\r\n";
// Replies shorter than this cannot hold a status header, a comma and a code.
constexpr size_t MIN_STATUS_REPLY = 12;
// Nor this an STX "MN," list with a value and its ETX.
constexpr size_t MIN_CLEANING_REPLY = 7;
// The printer counts the expiry year from 2003.
constexpr int64_t EXPIRY_YEAR_BASE = 2003;

// Matches only when the lengths agree and every wide character, cut to char, equals the reply
// byte, so "RR" never matches "RRX".
bool EqualsCode(const std::string& strValue, const wchar_t* pszCode) {
  const size_t nLength = wcslen(pszCode);
  if (strValue.size() != nLength) return false;
  for (size_t i = 0; i < nLength; ++i)
    if (strValue[i] != static_cast<char>(pszCode[i])) return false;
  return true;
}

// Adds the status of the first row whose code the value is; false when no row has it.
bool AddMatchingCode(const std::string& strValue, std::span<const TEpsonStatusCode> table, TStatusResult& result) {
  for (const TEpsonStatusCode& code : table) {
    if (!EqualsCode(strValue, code.pszCode)) continue;
    // The status type comes from the status id's default, and the native code comes from the row.
    result.AddStatusEntry(code.eID, GetDefaultStatusType(code.eID), code.pszCode,
                          static_cast<DWORD>(code.nNativeCode));
    return true;
  }
  return false;
}

// The text between the last comma and the last ETX; false when either is missing.
bool LastField(const std::string& strReply, std::string& strValue) {
  const size_t nComma = strReply.rfind(',');
  const size_t nEtx = strReply.rfind(ETX);
  // An ETX before the last comma leaves nothing to read. For a reply ending in ",CO" plus ETX the
  // value is "CO"; a comma directly followed by the ETX gives an empty value.
  if (nComma == std::string::npos || nEtx == std::string::npos || nEtx < nComma) return false;
  strValue = strReply.substr(nComma + 1, nEtx - nComma - 1);
  return true;
}

// The text behind the first STX "MN," up to the last ETX; false when either is missing.
bool CleaningValue(const std::string& strReply, std::string& strValue) {
  static const std::string MN_LIST = "\x02MN,";
  const size_t nList = strReply.find(MN_LIST);
  const size_t nEtx = strReply.rfind(ETX);
  // For STX "MN,3C" ETX the list starts at 0 and the ETX sits at 6, which gives the 2-byte value
  // "3C". An ETX right after the comma gives an empty value.
  if (nList == std::string::npos || nEtx == std::string::npos || nEtx < nList + MN_LIST.size()) return false;
  strValue = strReply.substr(nList + MN_LIST.size(), nEtx - nList - MN_LIST.size());
  return true;
}

// The number of a field's first two characters as upper-case hexadecimal digits. The printer
// always writes two; a shorter field is read as far as it goes.
int64_t FieldHexValue(const std::string& strField) {
  return static_cast<int64_t>(HexToInt(strField.c_str(), static_cast<int>(std::min<size_t>(2, strField.size()))));
}

bool HasLevel(const TStatusResult& result, EConsumableID eConsumable) {
  // A level counts as present only when the lookup hands back an entry for this very consumable.
  return result.GetConsumableLevel(eConsumable).m_eConsumable == eConsumable;
}

void AddLevel(TStatusResult& result, EConsumableID eConsumable, int64_t nPercent) {
  result.AddConsumableValue(eConsumable, Level, TParameterValue(nPercent, UNIT_PERCENT));
}

}  // namespace

void CEpsonCommandSenderCommon::Ask(CPortCommunicator& communicator, const char* pszQuery, EEPSON_CS eReplyKind) {
  // The query goes out as its bytes without the terminating zero.
  communicator.Writer().Init(pszQuery, static_cast<DWORD>(strlen(pszQuery)));
  CPortReader& reader = communicator.Reader();
  // The expected state tells the reader which reply it waits for. No start or end markers are set,
  // so FRAME_CUSTOM leaves the framing to the reader.
  reader.m_nExpectedState = eReplyKind;
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

DWORD CEpsonCommandSenderCommon::ParseCodeReply(const std::string& strReply, TStatusResult& result,
                                                std::span<const TEpsonStatusCode> table, const wchar_t* pszIgnore) {
  // Beyond the length check the parse never fails. A missing field, the ignored code or an unknown
  // code all give SENDER_DONE with nothing added.
  if (strReply.size() < MIN_STATUS_REPLY) return SENDER_FAILED;
  std::string strValue;
  if (LastField(strReply, strValue) && !EqualsCode(strValue, pszIgnore)) AddMatchingCode(strValue, table, result);
  return SENDER_DONE;
}

DWORD CEpsonCommandSenderCommon::ParseNumberReply(const std::string& strReply, TStatusResult& result,
                                                  EParameterID eParameter, EParameterUnit eUnit, int64_t nDivisor) {
  std::string strValue;
  if (strReply.size() < MIN_STATUS_REPLY || !LastField(strReply, strValue)) return SENDER_FAILED;
  // Read as atoi reads (blanks, a sign, the digits up to the first other character); strtol
  // saturates where atoi's overflow would be undefined.
  const int64_t nValue = std::strtol(strValue.c_str(), nullptr, 10);
  // Integer division truncates: 12345 centimetres with divisor 100 give 123 metres.
  result.AddValue(eParameter, TParameterValue(nValue / nDivisor, eUnit));
  return SENDER_DONE;
}

DWORD CEpsonCommandSenderCommon::ParseFirmwareReply(const std::string& strReply, TStatusResult& result) {
  std::string strValue;
  if (strReply.size() < MIN_STATUS_REPLY || !LastField(strReply, strValue)) return SENDER_FAILED;
  // The whole last field becomes the version text, with no check of its length or form.
  result.AddValue(FirmwareVersion, TParameterValue(WidenReplyText(strValue)));
  return SENDER_DONE;
}

DWORD CEpsonCommandSenderCommon::SplitReplyFields(const std::string& strReply, const char* pszPrefix,
                                                  const char* pszTerminator, size_t nMinimum,
                                                  std::vector<std::string>& vecFields) {
  // Cleared first, so every early failure hands back no fields.
  vecFields.clear();
  if (strReply.size() < nMinimum) return SENDER_FAILED;
  const size_t nPrefix = strReply.find(pszPrefix);
  if (nPrefix == std::string::npos) return SENDER_FAILED;
  const size_t nStart = nPrefix + strlen(pszPrefix);
  // The terminator is sought only after the prefix, so an earlier ETX or CR LF does not end the
  // list. In the IC reply, each of the IQ, PY and PM lists therefore ends at its own line break.
  const size_t nEnd = strReply.find(pszTerminator, nStart);
  if (nEnd == std::string::npos) return SENDER_FAILED;
  vecFields = SplitCommaList(std::string_view(strReply).substr(nStart, nEnd - nStart));
  // Fields beyond four are kept. Fewer than four fail, but they stay in vecFields for callers that
  // use a partial list.
  return vecFields.size() >= EPSON_INK_COLOURS ? SENDER_DONE : SENDER_FAILED;
}

DWORD CEpsonCommandSenderCommon::ParseInkLevels(const std::string& strReply, TStatusResult& result,
                                                const char* pszTerminator) {
  std::vector<std::string> vecFields;
  if (SplitReplyFields(strReply, "IQ,", pszTerminator, MIN_STATUS_REPLY, vecFields) != SENDER_DONE)
    return SENDER_FAILED;
  // Only the first four fields are read, colour i taking field i: "3C" gives 0x3C = 60 percent.
  for (size_t i = 0; i < EPSON_INK_COLOURS; ++i)
    AddLevel(result, g_aEpsonInkConsumables[i], FieldHexValue(vecFields[i]));
  return SENDER_DONE;
}

void CEpsonCommandSenderCommon::ParseInkSemaphore(const std::vector<std::string>& vecFields, size_t nColour,
                                                  TStatusResult& result) {
  // A short list from QIQ can lack later colours, which are then skipped.
  if (nColour >= vecFields.size()) return;
  const std::string& strField = vecFields[nColour];
  // Only RR and NA reach a status. The level below still applies to every semaphore that
  // GetSemaphoreLevel knows.
  AddMatchingCode(strField, g_aEpsonInkSemaphoreCodes[nColour], result);
  const EConsumableID eInk = g_aEpsonInkConsumables[nColour];
  // A level the cartridge query reported is finer than the semaphore's.
  const int nLevel = GetSemaphoreLevel(strField);
  if (nLevel >= 0 && !HasLevel(result, eInk)) AddLevel(result, eInk, nLevel);
}

std::wstring CEpsonCommandSenderCommon::MakeExpiryDate(const std::string& strYearField,
                                                       const std::string& strMonthField) {
  const int64_t nYear = FieldHexValue(strYearField);
  const int64_t nMonth = FieldHexValue(strMonthField);
  // A zero in either field means no date. A month field "06" gives "6", with no zero padding, and
  // the day is always 1.
  if (nYear == 0 || nMonth == 0) return {};
  return std::to_wstring(nYear + EXPIRY_YEAR_BASE) + L"-" + std::to_wstring(nMonth) + L"-1";
}

int CEpsonCommandSenderCommon::GetSemaphoreLevel(const std::string& strSemaphore) {
  static const struct {
    const char* pszSemaphore;
    int nLevel;
  } LEVELS[] = {{"RH", 100}, {"RM", 60}, {"RL", 40}, {"RN", 15}, {"RR", 0}, {"NA", 0}};
  // An exact, case-sensitive match, so "rh" gives -1.
  for (const auto& level : LEVELS)
    if (strSemaphore == level.pszSemaphore) return level.nLevel;
  return -1;
}

// Init ignores the result and flag arguments. The queries here differ only in their text and their
// reply state.
void CEpsonCommandSenderStatusError::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SEA,E", EPSON_StatusError);
}

DWORD CEpsonCommandSenderStatusError::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                    TEpsonStatusResult&) {
  // NE is the first table row but, being the ignored code, is never reported.
  return ParseCodeReply(strReply, *context.m_pResult, g_aEpsonErrorCodes, L"NE");
}

void CEpsonCommandSenderOperationMode::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SMA,S", EPSON_StatusOperation);
}

DWORD CEpsonCommandSenderOperationMode::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                      TEpsonStatusResult&) {
  // FC is likewise in the table but is ignored here.
  return ParseCodeReply(strReply, *context.m_pResult, g_aEpsonOperationCodes, L"FC");
}

void CEpsonCommandSenderBufferFullHSPB_F::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SPB,F", EPSON_StatusFlagBufferFull);
}

DWORD CEpsonCommandSenderBufferFullHSPB_F::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                         TEpsonStatusResult&) {
  // F is ignored; T, the one row, reports MemoryFull.
  return ParseCodeReply(strReply, *context.m_pResult, g_aEpsonBufferCodes, L"F");
}

void CEpsonCommandSenderPanelOperation::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SPA,O", EPSON_StatusPanelOperation);
}

DWORD CEpsonCommandSenderPanelOperation::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                       TEpsonStatusResult&) {
  // NW is ignored and is not in the table; UN, SF and NC are reported.
  return ParseCodeReply(strReply, *context.m_pResult, g_aEpsonPanelCodes, L"NW");
}

void CEpsonCommandSenderFirmware::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(IMF,V", EPSON_Firmware);
}

DWORD CEpsonCommandSenderFirmware::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TEpsonStatusResult&) {
  return ParseFirmwareReply(strReply, *context.m_pResult);
}

void CEpsonCommandSenderTotalPrintCount::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SCN,L", EPSON_TotalPrintCount);
}

DWORD CEpsonCommandSenderTotalPrintCount::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                        TEpsonStatusResult&) {
  // A divisor of 1 keeps the count as sent.
  return ParseNumberReply(strReply, *context.m_pResult, TotalPrintCount, UNIT_NONE, 1);
}

void CEpsonCommandSenderTotalPrintLength::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(SCN,C", EPSON_TotalPrintLength);
}

DWORD CEpsonCommandSenderTotalPrintLength::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                         TEpsonStatusResult&) {
  // The printer counts centimetres; the report gives whole metres.
  return ParseNumberReply(strReply, *context.m_pResult, TotalPrintLength, UNIT_M, 100);
}

void CEpsonCommandSenderInkLevelKCMY_IQ::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(ZIQ", EPSON_CartridgeInkLevelKCMY_IQ);
}

DWORD CEpsonCommandSenderInkLevelKCMY_IQ::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                        TEpsonStatusResult&) {
  // The ZIQ reply ends its single list at ETX.
  return ParseInkLevels(strReply, *context.m_pResult, ETX_TEXT);
}

void CEpsonCommandSenderInkLevelExpiryKCMY_IC::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(ZIC", EPSON_CartridgeInkLevelExpiryKCMY_IC);
}

DWORD CEpsonCommandSenderInkLevelExpiryKCMY_IC::ParseResponse(const std::string& strReply,
                                                              TStatusQueryContext& context, TEpsonStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  // The reply is three lines: the levels ("IQ,"), the expiry years ("PY,") and months ("PM,"). The
  // levels count whatever the dates say.
  ParseInkLevels(strReply, result, CR_LF);
  std::vector<std::string> vecYears, vecMonths;
  // A reply without a PY or PM line, or with fewer than four entries in it, returns that failure
  // after the levels were already added.
  if (const DWORD dwResult = SplitReplyFields(strReply, "PY,", CR_LF, MIN_STATUS_REPLY, vecYears);
      dwResult != SENDER_DONE)
    return dwResult;
  if (const DWORD dwResult = SplitReplyFields(strReply, "PM,", CR_LF, MIN_STATUS_REPLY, vecMonths);
      dwResult != SENDER_DONE)
    return dwResult;
  for (size_t i = 0; i < EPSON_INK_COLOURS; ++i) {
    // Year i pairs with month i by colour, and a colour with a zero field gets no date.
    const std::wstring strDate = MakeExpiryDate(vecYears[i], vecMonths[i]);
    if (!strDate.empty())
      result.AddConsumableValue(g_aEpsonInkConsumables[i], ExpiryDate, TParameterValue(TDateText{strDate}));
  }
  return SENDER_DONE;
}

void CEpsonCommandSenderCleaningCartridgeLevel::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(Z MN", EPSON_CartridgeCleaningLevelMN);
}

DWORD CEpsonCommandSenderCleaningCartridgeLevel::ParseResponse(const std::string& strReply,
                                                               TStatusQueryContext& context, TEpsonStatusResult&) {
  // A reply that is too short fails. A reply without an MN list or its ETX succeeds with nothing
  // added.
  if (strReply.size() < MIN_CLEANING_REPLY) return SENDER_FAILED;
  std::string strValue;
  if (!CleaningValue(strReply, strValue)) return SENDER_DONE;
  // Unlike the ink lists, the printer may write this value in either case.
  const bool bHex = std::all_of(strValue.begin(), strValue.end(),
                                [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  // strtoul reads "64" as 100 percent. The hex check keeps signs, blanks and other text away from
  // it.
  if (bHex) AddLevel(*context.m_pResult, CleaningCartridge, std::strtoul(strValue.c_str(), nullptr, 16));
  return SENDER_DONE;
}

void CEpsonCommandSenderColorSemaphoreInk_QIQ::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(QIQ", EPSON_StatusColorSemaphoreInk_QIQ);
}

DWORD CEpsonCommandSenderColorSemaphoreInk_QIQ::ParseResponse(const std::string& strReply,
                                                              TStatusQueryContext& context, TEpsonStatusResult&) {
  // A short list still reports the colours it has; the state fails all the same.
  std::vector<std::string> vecFields;
  const DWORD dwResult = SplitReplyFields(strReply, "IQ,", ETX_TEXT, MIN_STATUS_REPLY, vecFields);
  // All four colours are tried even after a failed split; ParseInkSemaphore skips those the list
  // lacks.
  for (size_t i = 0; i < EPSON_INK_COLOURS; ++i) ParseInkSemaphore(vecFields, i, *context.m_pResult);
  return dwResult;
}

void CEpsonCommandSenderColorSemaphoreCleaning_QMN::Init(CPortCommunicator& communicator, TEpsonStatusResult&,
                                                         DWORD) {
  Ask(communicator, "~H(QMN", EPSON_StatusColorSemaphoreCleaning_QMN);
}

DWORD CEpsonCommandSenderColorSemaphoreCleaning_QMN::ParseResponse(const std::string& strReply,
                                                                   TStatusQueryContext& context, TEpsonStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  std::string strValue;
  // Unlike the MN level query, a short or listless reply still succeeds here.
  if (strReply.size() < MIN_CLEANING_REPLY || !CleaningValue(strReply, strValue)) return SENDER_DONE;
  AddMatchingCode(strValue, g_aEpsonCleaningSemaphoreCodes, result);
  const int nLevel = GetSemaphoreLevel(strValue);
  // The MN query runs first in the extended chain, so its hexadecimal level wins over the
  // semaphore's.
  if (nLevel >= 0 && !HasLevel(result, CleaningCartridge)) AddLevel(result, CleaningCartridge, nLevel);
  return SENDER_DONE;
}

void CEpsonCommandSenderStatusWarning::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(QWN", EPSON_StatusWarning);
}

DWORD CEpsonCommandSenderStatusWarning::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                      TEpsonStatusResult&) {
  // Any number of warnings, none included.
  std::vector<std::string> vecFields;
  // nMinimum 0 lets any reply length through, and the split's result is dropped. A list with fewer
  // than four warnings still reports them, and a reply without a WN list reports none.
  SplitReplyFields(strReply, "WN,", ETX_TEXT, 0, vecFields);
  // Codes that are not in the table are skipped.
  for (const std::string& strField : vecFields) AddMatchingCode(strField, g_aEpsonWarningCodes, *context.m_pResult);
  return SENDER_DONE;
}

void CEpsonCommandSenderCartridgeIdHZIA::Init(CPortCommunicator& communicator, TEpsonStatusResult&, DWORD) {
  Ask(communicator, "~H(ZIA", EPSON_CartridgeIdHZIA);
}

DWORD CEpsonCommandSenderCartridgeIdHZIA::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                        TEpsonStatusResult&) {
  std::vector<std::string> vecFields;
  const DWORD dwResult = SplitReplyFields(strReply, "IA,", ETX_TEXT, MIN_STATUS_REPLY, vecFields);
  // A failed split adds no ids at all, unlike the semaphore query, which keeps a partial list.
  if (dwResult != SENDER_DONE) return dwResult;
  // Fields past the fourth are ignored.
  for (size_t i = 0; i < EPSON_INK_COLOURS; ++i)
    context.m_pResult->AddConsumableValue(g_aEpsonInkConsumables[i], Id,
                                          TParameterValue(WidenReplyText(vecFields[i])));
  return SENDER_DONE;
}
