/*
 * Lets the job parser cut Anser frames out of the job stream alongside the driver's markers.
 */
#include "TParseHandlerAnser.h"

namespace {

constexpr DWORD FRAME_HEADER = 6;
constexpr DWORD MIN_FRAME = 12;

}  // namespace

void TParseHandlerAnser::RegisterCommands() {
  RegisterShortDriverMarkers();
  static const BYTE abFrameStart[] = {0, 0, 0, 0};  // transaction and protocol numbers
  AddCommand(COMMAND_FRAME, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_FRAME, COMMAND_FRAME, abFrameStart,
             sizeof(abFrameStart), 1);
}

bool TParseHandlerAnser::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  if (dwCommandId != COMMAND_FRAME) return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  if (dwAvailable < MIN_FRAME) return false;
  // The header's 16-bit count plus the 6 header bytes; a count of 8 gives a 14-byte frame.
  dwLength = (pData[4] << 8 | pData[5]) + FRAME_HEADER;
  return dwLength <= dwAvailable;
}
