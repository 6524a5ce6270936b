/*
 * Registers the job-stream patterns for the driver's short markers and for nine WSI job frames,
 * and tells the parser how many bytes each command and its data take. Each frame pattern is the
 * 6-byte frame header with the job direction. The parser learns a frame's length in two steps:
 * first 8 bytes, then the full length read from those bytes.
 */
#include "TParseHandlerVJ_Wsi.h"

#include "WsiProtocol.h"
#include "direct/leonardo/TParseHandlerLeonardo.h"

namespace {

// Offsets 6 and 7 hold the data length, so 8 bytes are enough to read it.
constexpr DWORD FRAME_LENGTH_BYTES = 8;  // up to the data length
constexpr DWORD MARKER_MINIMUM_BYTES = 6;

struct TJobFrame {
  DWORD dwId;
  char szLetters[3];
};

// In the order they are registered.
constexpr TJobFrame JOB_FRAMES[] = {
    {TParseHandlerVJ_Wsi::FRAME_M3, "M3"}, {TParseHandlerVJ_Wsi::FRAME_M5, "M5"}, {TParseHandlerVJ_Wsi::FRAME_M6, "M6"},
    {TParseHandlerVJ_Wsi::FRAME_L1, "L1"}, {TParseHandlerVJ_Wsi::FRAME_L2, "L2"}, {TParseHandlerVJ_Wsi::FRAME_M1, "M1"},
    {TParseHandlerVJ_Wsi::FRAME_U6, "U6"}, {TParseHandlerVJ_Wsi::FRAME_U3, "U3"}, {TParseHandlerVJ_Wsi::FRAME_U2, "U2"},
};

// This depends on the frame ids running without a gap from FRAME_M5 (300) to FRAME_M3 (308); a new
// frame id must stay inside that range.
bool IsJobFrame(DWORD dwId) { return dwId >= TParseHandlerVJ_Wsi::FRAME_M5 && dwId <= TParseHandlerVJ_Wsi::FRAME_M3; }

}  // namespace

void TParseHandlerVJ_Wsi::RegisterCommands() {
  RegisterShortDriverMarkers();
  for (const TJobFrame& frame : JOB_FRAMES) {
    // The pattern is the frame header up to the direction byte, followed by a terminating zero.
    const char szPattern[] = {static_cast<char>(SOH),
                              static_cast<char>(WSI_DIGIT_ZERO),
                              static_cast<char>(WSI_DIGIT_ZERO),
                              frame.szLetters[0],
                              frame.szLetters[1],
                              static_cast<char>(WSI_DIRECTION_JOB),
                              '\0'};
    // The frame id is also passed as the function parameter, so OnCallFunction receives the
    // command it is acknowledging.
    AddCommand(frame.dwId, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_WSI_FRAME, frame.dwId, szPattern, -1, 1);
  }
}

bool TParseHandlerVJ_Wsi::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  if (!IsJobFrame(dwCommandId))
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MARKER_MINIMUM_BYTES);
  // Below 8 bytes the answer is 8, so the parser fetches enough to read the length. After that it
  // is the whole frame: for a data length of 20, 12 + 20 = 32.
  dwLength = dwAvailable < FRAME_LENGTH_BYTES ? FRAME_LENGTH_BYTES
                                              : static_cast<DWORD>(WSI_FRAME_EXTRA) + WsiDataLength(pData, dwAvailable);
  return true;
}

bool TParseHandlerVJ_Wsi::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  return TParseHandlerLeonardo::DataLengthBeforeEscape(pData, dwAvailable, dwLength);
}
