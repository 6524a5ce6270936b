/*
 * Builds Linx request frames, sends them and decodes the replies into status results. Each
 * sender's Init queues one request: the command byte with m_nZeroBytes zero bytes as data.
 * ParseResponse rejects a reply that is too short, is not an ACK or echoes another command, then
 * hands the rest to the sender's ParseReply. The code tables turn the printer's codes and status
 * bits into status ids. Bit 31 of the status mask leads on to the extra query, and bit 31 of the
 * extra word leads on to the enhanced query.
 */
#include "CLinxCommandSenders.h"

#include "AsciiControl.h"
#include "CLinxPortReader.h"
#include "StatusTexts.h"
#include "TextFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

// The printer's own statuses; every other status of a table is a generic one.
constexpr DWORD LINX_STATUS_FIRST = 1870;
constexpr DWORD LINX_STATUS_LAST = 2068;

// Bits 0 to 30 of a status word carry statuses; bit 31 says that a further query has more.
constexpr int STATUS_BITS = 31;
constexpr DWORD MORE_BIT = 0x80000000;

// Byte offsets into the replies; each ReadU32 takes four bytes, so the mask at 7 spans bytes 7 to
// 10.
constexpr size_t FIRMWARE_OFFSET = 27;
constexpr size_t NAME_LENGTH = 16;
constexpr size_t EXTRA_WORD = 9;
constexpr size_t ENHANCED_WORD_1 = 5;
constexpr size_t ENHANCED_WORD_2 = 9;
constexpr size_t STATUS_JET_STATE = 5;
constexpr size_t STATUS_MASK = 7;
// The recent consumables: the product count, and three times in seconds.
constexpr size_t CONSUMABLES_PRODUCTS = 5;
constexpr size_t CONSUMABLES_JET_RUN_TIME = 37;
constexpr size_t CONSUMABLES_INK_TIME = 53;
constexpr size_t CONSUMABLES_SOLVENT_TIME = 57;
constexpr double SECONDS_PER_HOUR = 3600.0;

// The code tables with generated rows: the code of each row and its status.
template <size_t N, class F>
constexpr std::array<TLinxCode, N> MakeTable(F rowOf) {
  // Value-initialised first, so the table is fully built at compile time before each row is
  // filled.
  std::array<TLinxCode, N> table{};
  for (size_t i = 0; i < N; ++i) table[i] = rowOf(static_cast<DWORD>(i));
  return table;
}

constexpr TLinxCode Row(DWORD dwCode, DWORD dwID) { return {dwCode, static_cast<EStatusID>(dwID)}; }

// The 32-bit little-endian number at nOffset of a checked reply.
DWORD ReadU32(const std::string& strReply, size_t nOffset) {
  DWORD dwValue = 0;
  // Each char is cast to BYTE first, so a byte above 0x7F is not sign-extended into the higher
  // bytes. Bytes 10 27 00 00 (hex) give 0x2710 = 10000.
  for (size_t i = 0; i < 4; ++i) dwValue |= static_cast<DWORD>(static_cast<BYTE>(strReply[nOffset + i])) << (8 * i);
  return dwValue;
}

// One status per set bit 0 to 30 of the word, in rising order.
void AddStatusBits(TStatusResult& result, DWORD dwWord, TLinxCodeTable table, const wchar_t* pszLabel,
                   EStatusID eDefault) {
  // Bit 31 is never added as a status; callers test it themselves. The word 0x80000005 adds bits 0
  // and 2 only.
  for (int nBit = 0; nBit < STATUS_BITS; ++nBit)
    if (dwWord & (1u << nBit)) AddLinxStatus(result, static_cast<DWORD>(nBit), table, pszLabel, eDefault);
}

// A 16-byte name of the reply as a string parameter, every byte kept (zero bytes too).
void AddName(TStatusResult& result, EParameterID eParameter, const std::string& strReply, size_t nOffset) {
  // substr shortens the name if the reply ends before nOffset + 16.
  result.AddValue(eParameter, TParameterValue(WidenReplyText(strReply.substr(nOffset, NAME_LENGTH))));
}

TParameterValue Count(DWORD dwCount) { return TParameterValue(static_cast<int64_t>(dwCount), UNIT_NONE); }

// Hours from seconds: a whole number once rounded to two decimals is an integer, any other a float.
TParameterValue Hours(DWORD dwSeconds) {
  // The rounding only picks the type; a float keeps the unrounded hours. 7200 s gives 2.0, so the
  // integer 2. 3601 s gives 1.0003, which rounds to 1.00, so the integer 1. 3700 s gives 1.0278,
  // which rounds to 1.03, so the float 1.0278.
  const double dHours = dwSeconds / SECONDS_PER_HOUR;
  const double dRounded = std::round(dHours * 100.0) / 100.0;
  if (dRounded == std::floor(dRounded)) return TParameterValue(static_cast<int64_t>(dRounded), UNIT_HOURS);
  return TParameterValue(dHours, UNIT_HOURS);
}

}  // namespace

// Codes 14 to 19 and 37 to 254 have no row, so AddLinxStatus gives them the caller's default
// status.
const std::array<TLinxCode, 32> g_aLinxPStatus = {{
    Row(0, 1882),  Row(1, 1883),  Row(2, 1884),  Row(3, 1885),  Row(4, 1886),  Row(5, 1887),  Row(6, 1888),
    Row(7, 48),    Row(8, 1889),  Row(9, 13),    Row(10, 51),   Row(11, 1890), Row(12, 1891), Row(13, 1892),
    Row(20, 1893), Row(21, 1894), Row(22, 1895), Row(23, 1896), Row(24, 1897), Row(25, 1898), Row(26, 1899),
    Row(27, 1900), Row(28, 1901), Row(29, 1902), Row(30, 1903), Row(31, 1904), Row(32, 1905), Row(33, 1906),
    Row(34, 1907), Row(35, 1908), Row(36, 1909), Row(255, 1910),
}};

// Row c for codes 0 to 102. Codes 0 to 8 map to 1911 to 1919, 17 to 70 to 1920 to 1973, 79 to 1974
// and 82 to 102 to 1975 to 1995. Codes 9 to 16, 71 to 78 and 80 are UnknownError, and 81 is Busy.
// For example, code 40 gives 1903 + 40 = 1943.
const std::array<TLinxCode, 103> g_aLinxCStatus = MakeTable<103>([](DWORD c) {
  if (c <= 8) return Row(c, 1911 + c);
  if (c <= 16) return Row(c, UnknownError);
  if (c <= 70) return Row(c, 1903 + c);
  if (c <= 78) return Row(c, UnknownError);
  if (c == 79) return Row(c, 1974);
  if (c == 80) return Row(c, UnknownError);
  if (c == 81) return Row(c, Busy);
  return Row(c, 1893 + c);
});

// Jet states 0 to 4 map to 1870 to 1874 and print states 0 to 6 to 1875 to 1881. Together with the
// P-status ids, the Linx ids run on without a gap.
const std::array<TLinxCode, 5> g_aLinxJetState = MakeTable<5>([](DWORD c) { return Row(c, 1870 + c); });

const std::array<TLinxCode, 7> g_aLinxPrintState = MakeTable<7>([](DWORD c) { return Row(c, 1875 + c); });

// Bit 21 has no row: its rows are bits 0 to 20 and 22 to 30.
const std::array<TLinxCode, 30> g_aLinxStatusMask = MakeTable<30>([](DWORD i) {
  // Index i maps to bit b, skipping bit 21. Index 21 is bit 22, which gives 2013. A set bit 21
  // finds no row and gets the caller's default.
  const DWORD b = i < 21 ? i : i + 1;
  if (b <= 2) return Row(b, 1996 + b);
  if (b == 3) return Row(b, InkLow);
  if (b == 4) return Row(b, SolventLow);
  if (b <= 14) return Row(b, 1994 + b);
  if (b == 15 || b == 19) return Row(b, UnknownError);
  if (b <= 18) return Row(b, 1993 + b);
  if (b == 20) return Row(b, 2012);
  if (b == 22) return Row(b, 2013);
  if (b == 27) return Row(b, 2014);
  return Row(b, UnknownError);
});

// Bits 0 to 8 map to 2015 to 2023. Bits 9 to 30 find no row and fall back to the default.
const std::array<TLinxCode, 9> g_aLinxExtraStatus = MakeTable<9>([](DWORD b) { return Row(b, 2015 + b); });

// Bits 12 and 13 have no row: its rows are bits 0 to 11 and 14 to 29.
const std::array<TLinxCode, 28> g_aLinxEnhancedStatus1 = MakeTable<28>([](DWORD i) {
  // Bits 0 to 11 map to 2024 to 2035, 14 to 16 to 2036 to 2038, 18 to 23 to 2039 to 2044 and 26 to
  // 27 to 2045 to 2046. Bit 30 falls back to the default.
  const DWORD b = i < 12 ? i : i + 2;
  if (b <= 11) return Row(b, 2024 + b);
  if (b <= 16) return Row(b, 2022 + b);
  if (b == 17) return Row(b, BatteryLow);
  if (b <= 23) return Row(b, 2021 + b);
  if (b == 24) return Row(b, NoInkCartridge);
  if (b == 25) return Row(b, NoSolventCartridge);
  if (b <= 27) return Row(b, 2019 + b);
  if (b == 28) return Row(b, InkExpired);
  return Row(b, SolventExpired);
});

const std::array<TLinxCode, 24> g_aLinxEnhancedStatus2 = MakeTable<24>([](DWORD b) {
  if (b == 0) return Row(b, WrongInkType);
  if (b == 1) return Row(b, WrongSolventType);
  // Bits 2 to 23 map to 2047 to 2068, the end of the Linx range.
  return Row(b, 2045 + b);
});

// A linear search; the first row with the code wins, and null means no row.
const TLinxCode* FindLinxCode(TLinxCodeTable table, DWORD dwCode) {
  auto row = std::find_if(table.begin(), table.end(), [dwCode](const TLinxCode& r) { return r.dwCode == dwCode; });
  return row != table.end() ? &*row : nullptr;
}

// Many rows share UnknownError, so a lookup by that status returns its first row, whose code is
// the lowest.
const TLinxCode* FindLinxStatus(TLinxCodeTable table, EStatusID eID) {
  auto row = std::find_if(table.begin(), table.end(), [eID](const TLinxCode& r) { return r.eID == eID; });
  return row != table.end() ? &*row : nullptr;
}

// Ids in the printer's own range 1870 to 2068 get the short text; generic ids such as InkLow get
// the full text.
std::wstring LinxCodeText(EStatusID eID) {
  return eID >= LINX_STATUS_FIRST && eID <= LINX_STATUS_LAST ? EStatusIDToShortString(eID) : EStatusIDToString(eID);
}

void AddLinxStatus(TStatusResult& result, DWORD dwCode, TLinxCodeTable table, const wchar_t* pszLabel,
                   EStatusID eDefault) {
  const TLinxCode* pRow = FindLinxCode(table, dwCode);
  // The raw code always goes into the text, so a code with no row still shows, as in "C-Status:
  // 12" under UnknownError.
  result.AddStatus(pRow ? pRow->eID : eDefault, std::wstring(pszLabel) + L": " + std::to_wstring(dwCode));
}

std::string BuildLinxFrame(BYTE byCommand, const std::string& strData) {
  std::string strFrame = {static_cast<char>(ESC), static_cast<char>(STX), static_cast<char>(byCommand)};
  strFrame += strData;
  strFrame += {static_cast<char>(ESC), static_cast<char>(ETX)};
  // ESC bytes are left out of the sum. The check byte makes STX, the command, the data and ETX add
  // up to 0 modulo 256. Command 0x14 with no data sums to 0x02 + 0x14 + 0x03 = 0x19, giving 0xE7.
  // A sum of 0 gives 0x100, which the BYTE cast turns into 0.
  BYTE bySum = STX + byCommand + ETX;
  for (char ch : strData) bySum += static_cast<BYTE>(ch);
  strFrame += static_cast<char>(static_cast<BYTE>(0x100 - bySum));
  return strFrame;
}

void QueueLinxRequest(CPortCommunicator& communicator, const std::string& strFrame) {
  communicator.Writer().Init(strFrame.data(), static_cast<DWORD>(strFrame.size()));
  CPortReader& reader = communicator.Reader();
  // No start or end markers are set; the custom frame mode and the expected state
  // LINX_EXPECT_REPLY go to the reader.
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = LINX_EXPECT_REPLY;
}

void CLinxCommandStatus::Init(CPortCommunicator& communicator, TLinxStatusResult&, DWORD) {
  QueueLinxRequest(communicator, BuildLinxFrame(m_byCommand, std::string(m_nZeroBytes, '\0')));
}

DWORD CLinxCommandStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                        TLinxStatusResult& data) {
  // A NAK, a short reply or the reply of another command fails the state.
  if (strReply.size() < m_nMinLength || static_cast<BYTE>(strReply[0]) != ESC ||
      static_cast<BYTE>(strReply[1]) != ACK || static_cast<BYTE>(strReply[LINX_REPLY_COMMAND]) != m_byCommand)
    return SENDER_FAILED;
  // ParseReply's return value picks the next state: done, or a further query.
  return ParseReply(strReply, *context.m_pResult, data);
}

DWORD CLinxCommandStatusLinx::ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult& data) {
  auto byteAt = [&strReply](size_t nOffset) { return static_cast<DWORD>(static_cast<BYTE>(strReply[nOffset])); };
  // The print state is kept in data for later use as well as being reported.
  data.m_dwPrintState = byteAt(LINX_REPLY_PRINT_STATE);
  // A P-status or C-status of zero adds nothing, while the jet and print states are always added.
  if (const DWORD dwP = byteAt(LINX_REPLY_P_STATUS))
    AddLinxStatus(result, dwP, g_aLinxPStatus, L"P-Status", UnknownError);
  if (const DWORD dwC = byteAt(LINX_REPLY_C_STATUS))
    AddLinxStatus(result, dwC, g_aLinxCStatus, L"C-Status", UnknownError);
  AddLinxStatus(result, byteAt(STATUS_JET_STATE), g_aLinxJetState, L"Jet state", UnknownError);
  AddLinxStatus(result, byteAt(LINX_REPLY_PRINT_STATE), g_aLinxPrintState, L"Print state", UnknownError);
  const DWORD dwMask = ReadU32(strReply, STATUS_MASK);
  AddStatusBits(result, dwMask, g_aLinxStatusMask, L"Mask Status bit", UnknownError);
  return dwMask & MORE_BIT ? LINX_MORE_STATUS : SENDER_DONE;
}

DWORD CLinxCommandStatusExtra::ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult&) {
  const DWORD dwWord = ReadU32(strReply, EXTRA_WORD);
  AddStatusBits(result, dwWord, g_aLinxExtraStatus, L"Extra Status bit", UnknownWarning);
  return dwWord & MORE_BIT ? LINX_MORE_ENHANCED : SENDER_DONE;
}

DWORD CLinxCommandStatusEnhanced::ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult&) {
  // Both words share one label, but the first word falls back to UnknownWarning and the second to
  // UnknownError.
  AddStatusBits(result, ReadU32(strReply, ENHANCED_WORD_1), g_aLinxEnhancedStatus1, L"Enhanced Status bit",
                UnknownWarning);
  AddStatusBits(result, ReadU32(strReply, ENHANCED_WORD_2), g_aLinxEnhancedStatus2, L"Enhanced Status bit",
                UnknownError);
  return SENDER_DONE;
}

DWORD CLinxCommandStatusFirmware::ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult&) {
  AddName(result, FirmwareVersion, strReply, FIRMWARE_OFFSET);
  return SENDER_DONE;
}

DWORD CLinxCommandStatusCurrentJob::ParseReply(const std::string& strReply, TStatusResult& result, TLinxStatusResult&) {
  AddName(result, CurrentJob, strReply, LINX_REPLY_DATA);
  return SENDER_DONE;
}

DWORD CLinxCommandStatusBatchPrintCount::ParseReply(const std::string& strReply, TStatusResult& result,
                                                    TLinxStatusResult&) {
  result.AddValue(BatchPrintCount, Count(ReadU32(strReply, LINX_REPLY_DATA)));
  return SENDER_DONE;
}

DWORD CLinxCommandStatusRecentConsumables::ParseReply(const std::string& strReply, TStatusResult& result,
                                                      TLinxStatusResult&) {
  // The product count stays an integer; the three times go through Hours.
  result.AddValue(TotalProductCount, Count(ReadU32(strReply, CONSUMABLES_PRODUCTS)));
  result.AddConsumableValue(Ink, RemainingTime, Hours(ReadU32(strReply, CONSUMABLES_INK_TIME)));
  result.AddConsumableValue(Solvent, RemainingTime, Hours(ReadU32(strReply, CONSUMABLES_SOLVENT_TIME)));
  result.AddValue(TotalJetRunTime, Hours(ReadU32(strReply, CONSUMABLES_JET_RUN_TIME)));
  return SENDER_DONE;
}
