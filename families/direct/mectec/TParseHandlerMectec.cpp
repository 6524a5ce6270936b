/*
 * Registers the Mectec job-stream commands and tells the core how long each one is. The four
 * driver markers are only swallowed. The six field commands are swallowed and flagged to be called
 * after they pass, with their id plus the offset as the function, so the handler can read their
 * kept bytes. GetCommandLength returns false until the bytes its rule reads have come.
 */
#include "TParseHandlerMectec.h"

#include "AsciiControl.h"

#include <algorithm>

namespace {

constexpr DWORD KIND_FIXED = 2;
constexpr DWORD FLAGS_SWALLOW = FLAG_SWALLOW;
constexpr DWORD FLAGS_FIELD = FLAG_SWALLOW | FLAG_CALL_AFTER;

// The length of the zero-terminated text at nStart; false when no zero arrived yet.
bool TextLength(const BYTE* pData, DWORD dwAvailable, DWORD nStart, DWORD& dwLength) {
  // A start at or beyond the bytes that arrived means "not yet", not an empty text.
  if (nStart >= dwAvailable) return false;
  const BYTE* pEnd = pData + dwAvailable;
  const BYTE* pZero = std::find(pData + nStart, pEnd, 0);
  if (pZero == pEnd) return false;
  dwLength = static_cast<DWORD>(pZero - (pData + nStart));
  return true;
}

}  // namespace

void TParseHandlerMectec::RegisterCommands() {
  const char MARKERS[][5] = {"\x1b##\x01", "\x1b##\x03", "\x1b##\x04", "\x1b##\x05"};
  // The fourth marker differs from the first three: its parameter is 0 and its last argument is
  // false.
  const DWORD MARKER_PARAMETERS[] = {1, 2, 3, 0};
  for (DWORD i = 0; i < 4; ++i)
    AddCommand(i + 1, KIND_FIXED, FLAGS_SWALLOW, 0, MARKER_PARAMETERS[i], MARKERS[i], -1, i < 3);
  const struct {
    DWORD dwId;
    const char* pszPattern;
  } FIELDS[] = {
      {MECTEC_TEXT, "TEXT_CMD:"},     {MECTEC_COUNT_TEXT, "COUNT_TEXT_CMD:"}, {MECTEC_DATETIME_TEXT, "DATETIME_TEXT_CMD:"},
      {MECTEC_BARCODE, "BARCODE_CMD:"}, {MECTEC_GRAPHIC, "GRAPHIC_CMD:"},     {MECTEC_QUANTITY, "QUANTITY:"},
  };
  for (const auto& field : FIELDS)
    AddCommand(field.dwId, KIND_FIXED, FLAGS_FIELD, field.dwId + MECTEC_FUNCTION_OFFSET, field.dwId, field.pszPattern,
               -1, 1);
}

bool TParseHandlerMectec::GraphicLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  int nCount = 0;
  if (!GetNumberFromBuffer(pData, dwAvailable, MECTEC_GRAPHIC_COUNT, MECTEC_GRAPHIC_COUNT_DIGITS, nCount)) return false;
  // A negative count becomes 0, so a graphic whose count reads -3 takes 52 bytes: the data start
  // plus 2.
  dwLength = static_cast<DWORD>(std::max(nCount, 0));
  return true;
}

bool TParseHandlerMectec::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  switch (dwCommandId) {
    case 1:
    case 2:
    case 3:
    case 4:
      return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
    case MECTEC_TEXT:
    case MECTEC_COUNT_TEXT:
    case MECTEC_BARCODE: {
      DWORD t = 0;
      // A barcode needs 37 bytes before its length is decided, the others 30; a text of 10 bytes
      // before its zero gives a length of 13.
      if (dwAvailable < (dwCommandId == MECTEC_BARCODE ? 37u : 30u) || !TextLength(pData, dwAvailable, 0, t))
        return false;
      dwLength = t + 3;  // the text, its zero, CR and LF
      return true;
    }
    case MECTEC_DATETIME_TEXT: {
      // The name, its zero, CR and LF; or the name, its zero, a separator, the data and its zero.
      DWORD t = 0, d = 0;
      if (dwAvailable < 30 || !TextLength(pData, dwAvailable, 0, t) || uint64_t(t) + 2 >= dwAvailable) return false;
      // With a name of 8 bytes, an LF at 10 gives a length of 11; otherwise the data starts at 12,
      // and 5 data bytes give 8 + 5 + 5 = 18.
      if (pData[t + 2] == BYTE(LF)) {
        dwLength = t + 3;
        return true;
      }
      if (!TextLength(pData, dwAvailable, t + 4, d)) return false;
      dwLength = t + 5 + d;
      return true;
    }
    case MECTEC_GRAPHIC: {
      DWORD dwData = 0;
      if (!GraphicLength(pData, dwAvailable, dwData)) return false;
      dwLength = dwData + MECTEC_GRAPHIC_DATA + 2;
      return true;
    }
    case MECTEC_QUANTITY:
      if (dwAvailable < 13) return false;
      dwLength = 22;
      return true;
    default:
      // Any other id reports success and leaves dwLength as the caller passed it.
      return true;
  }
}
