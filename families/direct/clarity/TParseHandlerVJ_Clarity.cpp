/*
 * Registers the Clarity family's embedded commands with the parse handler and measures each one
 * found, so the stream splitter knows how many bytes belong to it. Frames and the item list are
 * passed on as data to the family's functions, while the item-data block is swallowed. How long
 * that block is depends on m_bSendItemData, which the printer handler's item check sets. Bytes
 * between commands run up to the next escape, measured by the Leonardo handler's rule.
 */
#include "TParseHandlerVJ_Clarity.h"

#include <algorithm>
#include <cstdint>

#include "ClarityFrame.h"
#include "direct/leonardo/TParseHandlerLeonardo.h"

namespace {

constexpr BYTE ITEM_LIST_PATTERN[] = {0x1B, '#', '#', 0x10};
constexpr BYTE ITEM_DATA_PATTERN[] = {0x1B, '#', '#', 0x11};
constexpr BYTE ACK_FRAME_PATTERN[] = {CLARITY_START, 0x17, 0x0A};
constexpr BYTE FRAME_PATTERN[] = {CLARITY_START};
constexpr DWORD MARKER_MINIMUM_BYTES = 6;
constexpr DWORD ITEM_DATA_HEAD = 8;
constexpr DWORD FRAME_MINIMUM_BYTES = 4;  // up to the frame's length field

// A little-endian u16 at nAt; the callers check beforehand that both bytes are there.
DWORD Word(const BYTE* pData, size_t nAt) { return pData[nAt] | (static_cast<DWORD>(pData[nAt + 1]) << 8); }

}  // namespace

void TParseHandlerVJ_Clarity::RegisterCommands() {
  RegisterShortDriverMarkers();
  // Both frame commands call FUNCTION_FRAME with their own command id as the parameter, which is
  // how OnCallFunction tells an acknowledgement from any other frame.
  AddCommand(COMMAND_ACK_FRAME, 2, FLAG_CALL_BEFORE | FLAG_AS_DATA, FUNCTION_FRAME, COMMAND_ACK_FRAME,
             ACK_FRAME_PATTERN, sizeof(ACK_FRAME_PATTERN), 1);
  AddCommand(COMMAND_FRAME, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_FRAME, COMMAND_FRAME, FRAME_PATTERN,
             sizeof(FRAME_PATTERN), 1);
  AddCommand(COMMAND_ITEM_LIST, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_ITEM_LIST, COMMAND_ITEM_LIST,
             ITEM_LIST_PATTERN, sizeof(ITEM_LIST_PATTERN), 1);
  AddCommand(COMMAND_ITEM_DATA, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_ITEM_DATA, COMMAND_ITEM_DATA,
             ITEM_DATA_PATTERN, sizeof(ITEM_DATA_PATTERN), 1);
}

bool TParseHandlerVJ_Clarity::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                               DWORD& dwLength) {
  switch (dwCommandId) {
    case COMMAND_ITEM_LIST:
      if (dwAvailable < MARKER_MINIMUM_BYTES) return false;
      // For example, a length of 0x20 0x00 gives 32 + 6 = 38 bytes.
      dwLength = Word(pData, 4) + MARKER_MINIMUM_BYTES;
      return true;
    case COMMAND_ITEM_DATA: {
      if (dwAvailable < ITEM_DATA_HEAD) return false;
      uint64_t nLength = ITEM_DATA_HEAD;
      // When m_bSendItemData is 0, the length takes in the u32 at 4–7, so the data are swallowed
      // with the head. Otherwise only the 8-byte head is swallowed and the data go on as ordinary
      // bytes. The clamp keeps 8 + 0xFFFFFFFF from wrapping a DWORD.
      if (m_bSendItemData == 0) nLength += Word(pData, 4) | (static_cast<uint64_t>(Word(pData, 6)) << 16);
      dwLength = static_cast<DWORD>(std::min<uint64_t>(nLength, UINT32_MAX));
      return true;
    }
    case COMMAND_ACK_FRAME:
    case COMMAND_FRAME:
      // Cut at its header a frame would be split; a length of 0 would find it again for ever.
      if (dwAvailable < FRAME_MINIMUM_BYTES) return false;
      dwLength = std::max<DWORD>(Word(pData, CLARITY_LENGTH_AT), CLARITY_HEADER_SIZE);
      return true;
    // Driver markers share the 6-byte minimum with the item list.
    default: return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MARKER_MINIMUM_BYTES);
  }
}

bool TParseHandlerVJ_Clarity::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  // The data run up to the next escape byte, as for the Leonardo family.
  return TParseHandlerLeonardo::DataLengthBeforeEscape(pData, dwAvailable, dwLength);
}
