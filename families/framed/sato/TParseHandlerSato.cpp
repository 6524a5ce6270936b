/*
 * Cuts the Sato job stream into whole commands. Each class registers byte patterns with its
 * TParseHandler base, and GetCommandLength then gives the full length of a matched command, either
 * fixed or computed from number fields inside it. A length helper that returns false means the
 * bytes that fix the length have not all arrived. The hook set holds the driver markers, the ESC Z
 * waits and the handshakes; TParseHandlerSato holds the printer's ESC commands, and its
 * GetDataLength ends type-3 data at the next ESC.
 */
#include "TParseHandlerSato.h"

#include "AsciiControl.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

using namespace std::string_view_literals;


// One registered entry; the pattern's bytes are the view's.
struct TEntry {
  DWORD dwId;
  std::string_view pattern;
  DWORD dwType, dwFlags, dwFunction, dwParameter, bStore;
};

// The views refer to string literals of static storage, so the pointer handed to AddCommand
// outlives Register, and the length comes from the view rather than a terminator.
void Register(TParseHandler& handler, std::initializer_list<TEntry> entries) {
  for (const TEntry& entry : entries)
    handler.AddCommand(entry.dwId, entry.dwType, entry.dwFlags, entry.dwFunction, entry.dwParameter,
                       entry.pattern.data(), static_cast<int>(entry.pattern.size()), entry.bStore);
}

// Command ids of the Sato entries.
enum ESatoCommand : DWORD {
  // These ids must stay outside 1 to 4; see IsDriverMarker.
  CMD_LABEL_START = 20,  // ESC "A"
  CMD_A1 = 21,
  CMD_A3 = 22,
  CMD_AO = 23,
  CMD_AR = 24,
  CMD_AX = 25,
  CMD_BC = 26,
  CMD_BJ = 27,
  CMD_BJD = 28,
  CMD_BK = 29,
  CMD_DN = 31,
  CMD_DS1 = 37,
  CMD_DS2 = 38,
  CMD_DS3 = 39,
  CMD_FD = 40,
  CMD_GB = 41,
  CMD_GIB = 43,
  CMD_GM = 44,
  CMD_GP = 45,
  CMD_GT = 46,
  CMD_IT = 47,
  CMD_PG = 49,
  CMD_PI = 50,
  CMD_RF = 51,
  CMD_RK = 52,
  CMD_T1B = 53,
  CMD_T2B = 54,
  CMD_T3B = 55,
  CMD_LABEL_END = 56,      // ESC "Z"
  CMD_STX_LABEL_START = 57,  // STX ESC "A"
  CMD_LABEL_END_ETX = 58,  // ESC "Z" ETX
  CMD_CLEAR = 59,          // STX ESC "A" ESC "*" ESC "Z" ETX
  CMD_MD_HANDSHAKE = 60,
  CMD_SZ_HANDSHAKE = 61,
  CMD_BM = 62,
  CMD_DJ = 63,
  CMD_DE = 65,
  CMD_AL = 66,
};

constexpr DWORD FLAGS_STATUS_BEFORE = FLAG_CALL_BEFORE | FLAG_AS_DATA;  // 9
constexpr DWORD FLAGS_CALL_AFTER = FLAG_CALL_AFTER | FLAG_AS_DATA;      // 10
// The driver records and the handshakes: the printer never gets them; their function runs.
constexpr DWORD FLAGS_NOT_SENT = FLAG_CALL_AFTER | FLAG_SWALLOW;        // 6
constexpr DWORD FUNCTION_NONE = 0;

constexpr std::string_view MARKER_SETTINGS = "\x1b##\x01"sv;
constexpr std::string_view MARKER_JOB_INFORMATION = "\x1b##\x03"sv;
constexpr std::string_view MARKER_STATUS_REQUEST = "\x1b##\x04"sv;
constexpr std::string_view MARKER_DROPPED = "\x1b##\x05"sv;

// The driver markers 1 to 4 carry their payload length; their rule needs 6 bytes.
constexpr DWORD DRIVER_MARKER_MINIMUM = 6;
// The MBI handler sends these ids to the driver-marker rule and all other ids to the Sato lengths.
bool IsDriverMarker(DWORD dwCommandId) { return dwCommandId >= 1 && dwCommandId <= 4; }

// A number field of the command; false while it has not arrived. A negative number counts as 0,
// like a field without digits, so that no length falls below the command's constant part.
bool ReadNumber(const BYTE* pData, DWORD dwAvailable, DWORD dwOffset, int nDigits, uint64_t& nValue) {
  int nRead = 0;
  if (!TParseHandler::GetNumberFromBuffer(pData, dwAvailable, dwOffset, nDigits, nRead)) return false;
  nValue = static_cast<uint64_t>(std::max(nRead, 0));
  return true;
}

// A length beyond 32 bits runs to the end of the job.
DWORD ToLength(uint64_t nLength) { return static_cast<DWORD>(std::min<uint64_t>(nLength, std::numeric_limits<DWORD>::max())); }

// The number field at dwOffset plus the command's constant part.
bool NumberPlus(const BYTE* pData, DWORD dwAvailable, DWORD dwOffset, int nDigits, DWORD dwConstant, DWORD& dwLength) {
  uint64_t nValue = 0;
  if (!ReadNumber(pData, dwAvailable, dwOffset, nDigits, nValue)) return false;
  // The sum is taken in 64 bits, so a large field plus the constant cannot wrap before ToLength
  // clamps it. Example for ESC BC: the digits 12 at offset 8 plus 10 give 22.
  dwLength = ToLength(nValue + dwConstant);
  return true;
}

// ESC "DN" and ESC "DJ": the data length as digits up to a comma at offsets 3 to 7, or as four
// digits at offset 7.
bool TextLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  // Example: ESC DN 12, has its comma at 5, so two digits at 3 and a header of 2 + 3 + 1 = 6 bytes
  // give 6 + 12 = 18. The search stops at the first comma and at the bytes received.
  for (DWORD nComma = 3; nComma <= 7 && nComma < dwAvailable; ++nComma) {
    if (pData[nComma] != ',') continue;
    const DWORD nDigits = nComma - 3;
    return NumberPlus(pData, dwAvailable, 3, static_cast<int>(nDigits), nDigits + 3 + 1, dwLength);
  }
  // If there is no comma yet among bytes 3 to 7, the length is the four digits at 7 plus an
  // 11-byte header, so 0020 gives 31. If those digits have not arrived, the read fails and the
  // command waits.
  return NumberPlus(pData, dwAvailable, 7, 4, 11, dwLength);
}

// ESC "GB" (and ESC "GIB", read at the same offsets): a bitmap of a × b bytes of 8 dots.
bool BitmapLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  uint64_t nWidth = 0, nHeight = 0;
  // Each check makes sure a three-digit field has arrived before it is read: offsets 3 to 5 first,
  // then 6 to 8.
  if (dwAvailable < 6 || !ReadNumber(pData, dwAvailable, 3, 3, nWidth)) return false;
  if (dwAvailable < 9 || !ReadNumber(pData, dwAvailable, 6, 3, nHeight)) return false;
  // Example: a = 2 and b = 3 give 2 × 3 × 8 + 9 = 57 bytes; the 64-bit product cannot wrap for
  // three-digit fields.
  dwLength = ToLength(nWidth * nHeight * 8 + 9);
  return true;
}

// ESC "IT": with a comma at byte 6, the length follows as decimal digits behind it.
bool ItLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  // Byte 6 must have arrived to tell the two forms apart.
  if (dwAvailable < 7) return false;
  if (pData[6] != ',') {
    dwLength = 6;
    return true;
  }
  uint64_t nValue = 0;
  DWORD nDigit = 7;
  for (; nDigit < dwAvailable && pData[nDigit] >= '0' && pData[nDigit] <= '9'; ++nDigit)
    nValue = std::min<uint64_t>(nValue * 10 + (pData[nDigit] - '0'), std::numeric_limits<DWORD>::max());
  // The digits end only where a further byte has come.
  if (nDigit >= dwAvailable) return false;
  // Example: a comma at 6, the digits 25 at 7 and 8, and a non-digit at 9 give 25 + 8 + 2 = 35
  // bytes.
  dwLength = ToLength(nValue + 8 + (nDigit - 7));
  return true;
}

// ESC "RK": the length field follows the first "D" of the first 10 bytes.
bool RkLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  const DWORD nLimit = std::min<DWORD>(dwAvailable, 10);
  for (DWORD i = 0; i < nLimit; ++i)
    if (pData[i] == 'D') return NumberPlus(pData, dwAvailable, i + 1, 2, i + 4, dwLength);
  // Without a D among the first min(10, available) bytes, the command ends there; with 7 bytes
  // received, its length is 7.
  dwLength = nLimit;
  return true;
}

}  // namespace

// --- Hook ---

void TParseHandlerSatoHook::RegisterCommands() {
  // Marker 4 is only swallowed, and no function runs for it.
  Register(*this, {
                      {1, MARKER_SETTINGS, 2, FLAGS_NOT_SENT, FUNCTION_DRIVER_RECORD, 1, 1},
                      {2, MARKER_JOB_INFORMATION, 2, FLAGS_NOT_SENT, FUNCTION_DRIVER_RECORD, 2, 1},
                      // Clearing the printer's memory takes time: the settings delay follows it.
                      {CMD_CLEAR, "\x02\x1b" "A\x1b*\x1bZ\x03"sv, 1, FLAGS_CALL_AFTER, FUNCTION_DELAY, 1000, 1},
                      {CMD_LABEL_END, "\x1bZ"sv, 1, FLAGS_CALL_AFTER, SATO_FUNCTION_WAIT_FOR_ACK_COM, 0, 0},
                      {CMD_LABEL_END_ETX, "\x1bZ\x03"sv, 1, FLAGS_CALL_AFTER, SATO_FUNCTION_WAIT_FOR_ACK_COM, 0, 0},
                      {3, MARKER_STATUS_REQUEST, 2, FLAGS_NOT_SENT, FUNCTION_STATUS_MARKER, 3, 1},
                      {4, MARKER_DROPPED, 2, FLAG_SWALLOW, FUNCTION_NONE, 0, 0},
                      {CMD_MD_HANDSHAKE, "\x1b##\x11"sv, 2, FLAGS_NOT_SENT, SATO_FUNCTION_MD_HANDSHAKE, 0, 0},
                      {CMD_SZ_HANDSHAKE, "\x1b##\x12"sv, 2, FLAGS_NOT_SENT, SATO_FUNCTION_SZ_HANDSHAKE, 0, 0},
                  });
}

bool TParseHandlerSatoHook::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                             DWORD& dwLength) {
  // Every id, not only the markers, goes to GetDriverMarkerLength with the 6-byte minimum that the
  // marker rules need.
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, DRIVER_MARKER_MINIMUM);
}

// --- Sato ---

void TParseHandlerSato::RegisterCommands() {
  constexpr DWORD DATA = FLAG_AS_DATA;
  Register(*this, {
                      {CMD_STX_LABEL_START, "\x02\x1b" "A"sv, 1, FLAGS_STATUS_BEFORE, FUNCTION_STATUS_UPDATE, 0, 0},
                      {CMD_LABEL_START, "\x1b" "A"sv, 1, FLAGS_STATUS_BEFORE, FUNCTION_STATUS_UPDATE, 0, 0},
                      {CMD_A1, "\x1b" "A1"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_A3, "\x1b" "A3"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_AO, "\x1b" "AO"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_AR, "\x1b" "AR"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_AL, "\x1b" "AL"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_AX, "\x1b" "AX"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_BC, "\x1b" "BC"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_BJ, "\x1b" "BJ"sv, 1, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_BJD, "\x1b" "BJD"sv, 1, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_BK, "\x1b" "BK"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DN, "\x1b" "DN"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DJ, "\x1b" "DJ"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DS1, "\x1b" "DS1,"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DS2, "\x1b" "DS2,"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DS3, "\x1b" "DS3,"sv, 3, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_FD, "\x1b" "FD"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_GB, "\x1b" "GB"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_GIB, "\x1b" "GIB"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_GM, "\x1b" "GM"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_GP, "\x1b" "GP"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_GT, "\x1b" "GT"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_IT, "\x1b" "IT"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_PG, "\x1b" "PG"sv, 1, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_PI, "\x1b" "PI"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_RF, "\x1b" "RF"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_RK, "\x1b" "RK"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_T1B, "\x1b" "T1B"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_T2B, "\x1b" "T2B"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_T3B, "\x1b" "T3B"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_BM, "\x1b" "BM"sv, 2, DATA, FUNCTION_NONE, 0, 0},
                      {CMD_DE, "\x12" "DE"sv, 1, DATA, FUNCTION_NONE, 0, 0},
                  });
}

bool TParseHandlerSato::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  // Fixed lengths come first, and the other cases read a field that must have arrived. Any id
  // without a case, the type-3 ones among them, takes all bytes available.
  switch (dwCommandId) {
    case CMD_LABEL_START: dwLength = 2; return true;
    case CMD_STX_LABEL_START: dwLength = 3; return true;
    case CMD_LABEL_END: dwLength = 2; return true;
    case CMD_LABEL_END_ETX: dwLength = 3; return true;
    case CMD_PG: dwLength = 33; return true;
    case CMD_T1B: dwLength = 38; return true;
    case CMD_T2B: dwLength = 78; return true;
    case CMD_T3B: dwLength = 72; return true;
    case CMD_BM: dwLength = 20; return true;
    case CMD_BC: return NumberPlus(pData, dwAvailable, 8, 2, 10, dwLength);
    case CMD_GM:
    // Example for ESC GM: the five digits 00100 at offset 3 give 100 + 9 = 109 bytes.
    case CMD_GP: return NumberPlus(pData, dwAvailable, 3, 5, 9, dwLength);
    case CMD_GT:
    case CMD_PI: return NumberPlus(pData, dwAvailable, 7, 5, 13, dwLength);
    case CMD_RF: return NumberPlus(pData, dwAvailable, 5, 4, 10, dwLength);
    case CMD_BK: return NumberPlus(pData, dwAvailable, 12, 4, 16, dwLength);
    case CMD_BJD: return NumberPlus(pData, dwAvailable, 9, 4, 13, dwLength);
    // ESC FD carries its four-digit field at offset 51, with 113 constant bytes.
    case CMD_FD: return NumberPlus(pData, dwAvailable, 51, 4, 113, dwLength);
    case CMD_BJ:
      if (dwAvailable < 4) return false;
      // A '(' at byte 3 selects the 54-byte form, and byte 3 must arrive first.
      dwLength = pData[3] == '(' ? 54 : 4;
      return true;
    case CMD_DN:
    case CMD_DJ: return TextLength(pData, dwAvailable, dwLength);
    case CMD_GB:
    case CMD_GIB: return BitmapLength(pData, dwAvailable, dwLength);
    case CMD_IT: return ItLength(pData, dwAvailable, dwLength);
    case CMD_RK: return RkLength(pData, dwAvailable, dwLength);
    default: dwLength = dwAvailable; return true;
  }
}

bool TParseHandlerSato::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  // Example: "AB" followed by ESC gives 2 and true. With no ESC yet, the length covers every byte,
  // and false says the end is still to come.
  const BYTE* pEsc = std::find(pData, pData + dwAvailable, ESC);
  dwLength = static_cast<DWORD>(pEsc - pData);
  return pEsc != pData + dwAvailable;
}

// --- SATMBI ---

void TParseHandlerSatoMBI::RegisterCommands() {
  // In this set ESC Z uses the plain ACK wait, which runs on any bidirectional port, not only on
  // COM.
  Register(*this, {
                      {CMD_STX_LABEL_START, "\x02\x1b" "A"sv, 1, FLAGS_STATUS_BEFORE, FUNCTION_STATUS_UPDATE, 0, 0},
                      {CMD_LABEL_END, "\x1bZ"sv, 1, FLAGS_CALL_AFTER, SATO_FUNCTION_WAIT_FOR_ACK, 0, 0},
                      {CMD_LABEL_END_ETX, "\x1bZ\x03"sv, 1, FLAGS_CALL_AFTER, SATO_FUNCTION_WAIT_FOR_ACK, 0, 0},
                      {1, MARKER_SETTINGS, 2, FLAGS_NOT_SENT, FUNCTION_DRIVER_RECORD, 1, 1},
                      {2, MARKER_JOB_INFORMATION, 2, FLAGS_NOT_SENT, FUNCTION_DRIVER_RECORD, 2, 1},
                      {3, MARKER_STATUS_REQUEST, 2, FLAGS_NOT_SENT, FUNCTION_STATUS_MARKER, 0, 1},
                      {4, MARKER_DROPPED, 2, FLAG_SWALLOW, FUNCTION_NONE, 0, 0},
                  });
  TParseHandlerSato::RegisterCommands();
}

bool TParseHandlerSatoMBI::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                            DWORD& dwLength) {
  // Ids 1 to 4 take the marker rule; everything else, ESC Z included at 2 or 3 bytes, takes the
  // Sato lengths.
  if (IsDriverMarker(dwCommandId))
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, DRIVER_MARKER_MINIMUM);
  return TParseHandlerSato::GetCommandLength(pData, dwAvailable, dwCommandId, dwLength);
}
