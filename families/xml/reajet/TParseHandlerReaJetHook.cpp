#include "TParseHandlerReaJetHook.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD STATUS_MARKER_ID = 4;
constexpr DWORD FIRST_SOCKET_ID = 900;
constexpr DWORD LAST_SOCKET_ID = 906;
constexpr DWORD FILE_HOOK_ID = 907;
constexpr DWORD FILE_LENGTH_ID = 908;
constexpr DWORD FILE_DELETE_ID = 909;
constexpr BYTE ESC = 0x1b;
const char FILE_LENGTH[] = "FileLen(";
constexpr DWORD FILE_LENGTH_PATTERN = sizeof(FILE_LENGTH) - 1;

const char* const SOCKET_COMMANDS[] = {
    "GETDEVICEINFO", "SELECTJOB", "SELECTLABELOBJECT", "ADDLABELCONTENT", "GETSTATUS", "SETLABELCONTENT", "SETLABELOBJECT",
};

// The position behind the nth occurrence of a byte from the start, or 0 when it has not arrived.
DWORD ThroughOccurrence(const BYTE* pData, DWORD dwAvailable, BYTE b, int nOccurrence) {
  for (DWORD i = 0; i < dwAvailable; ++i)
    if (pData[i] == b && --nOccurrence == 0) return i + 1;
  return 0;
}

// "FileLen(n)": the command runs n bytes from its start, once n bytes follow the ")" that closes
// the file name behind the number; a file name without one awaits nothing more.
bool FileLengthCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  const BYTE* pOpen = static_cast<const BYTE*>(memchr(pData, '(', dwAvailable));
  if (!pOpen) return false;
  DWORD i = static_cast<DWORD>(pOpen - pData) + 1;
  uint64_t nLength = 0;
  for (; i < dwAvailable && pData[i] >= '0' && pData[i] <= '9'; ++i)
    nLength = std::min<uint64_t>(nLength * 10 + (pData[i] - '0'), MAXDWORD);
  // The byte behind the digits has to be there before the rest can be told.
  if (i >= dwAvailable) return false;
  // No length would leave the scanner on the same bytes for ever: the pattern alone is the command.
  if (nLength == 0) nLength = FILE_LENGTH_PATTERN;
  const BYTE* pClose = i + 1 < dwAvailable ? static_cast<const BYTE*>(memchr(pData + i + 1, ')', dwAvailable - i - 1))
                                           : nullptr;
  if (pClose) {
    const uint64_t nFollowing = dwAvailable - static_cast<DWORD>(pClose - pData) - 1;
    if (nFollowing < nLength) return false;
  }
  dwLength = static_cast<DWORD>(nLength);
  return true;
}

}  // namespace

void TParseHandlerReaJetHook::RegisterCommands() {
  RegisterDriverMarkers();
  // The status marker calls the handler when it is found, before its bytes are dropped.
  THookCommand* pStatusMarker = GetCommand(STATUS_MARKER_ID);
  pStatusMarker->m_nFlags = FLAG_CALL_BEFORE | FLAG_SWALLOW;
  pStatusMarker->m_nFunction = REAJET_FUNCTION_STATUS_RECORD;
  for (DWORD i = 0; i < std::size(SOCKET_COMMANDS); ++i) {
    const std::string strPattern = std::string("Socket(\x1b,") + SOCKET_COMMANDS[i] + ")";
    AddCommand(FIRST_SOCKET_ID + i, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, REAJET_FUNCTION_SOCKET_FIRST + i, 0,
               strPattern.data(), static_cast<int>(strPattern.size()), 0);
  }
  AddCommand(FILE_HOOK_ID, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, REAJET_FUNCTION_FILE, 0, "FileHook(\x1b", 10, 0);
  AddCommand(FILE_LENGTH_ID, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, REAJET_FUNCTION_FILE, 0, FILE_LENGTH,
             FILE_LENGTH_PATTERN, 0);
  AddCommand(FILE_DELETE_ID, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, REAJET_FUNCTION_FILE, 0, "FileDelete(", 11, 0);
}

bool TParseHandlerReaJetHook::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                               DWORD& dwLength) {
  if (dwCommandId >= FIRST_SOCKET_ID && dwCommandId <= LAST_SOCKET_ID) {
    const DWORD dwEnd = ThroughOccurrence(pData, dwAvailable, ESC, 2);
    if (dwEnd == 0) return false;
    dwLength = dwEnd;
    // The handler carries the command out after its bytes, from this text.
    m_strCommandText.assign(reinterpret_cast<const char*>(pData), dwEnd);
    return true;
  }
  switch (dwCommandId) {
    case FILE_HOOK_ID:
      dwLength = ThroughOccurrence(pData, dwAvailable, ESC, 2);
      return dwLength != 0;
    case FILE_LENGTH_ID:
      return FileLengthCommandLength(pData, dwAvailable, dwLength);
    case FILE_DELETE_ID:
      dwLength = ThroughOccurrence(pData, dwAvailable, ')', 1);
      return dwLength != 0;
    default:
      return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  }
}
