/*
 * Registers the Domino A-series store, recall and recall-data commands with the parser and works
 * out each one's length, either from a fixed size or from the length field it carries. The recall
 * data reaches the handler under the recall's parameter, so both call the same function with
 * COMMAND_RECALL.
 */
#include "TParseHandler_DominoA.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char STORE_PATTERN[] = "!COMMAND!";
constexpr DWORD STORE_PATTERN_LENGTH = sizeof(STORE_PATTERN) - 1;
// "!COMMAND!" and its 4-byte length, and the first two data bytes the store request rewrites.
constexpr DWORD STORE_HEADER_LENGTH = STORE_PATTERN_LENGTH + 4;
constexpr DWORD STORE_MINIMUM_BYTES = STORE_HEADER_LENGTH + 2;
constexpr BYTE RECALL_PATTERN[] = {0x06, 0x01, 0x02, 0x36};
constexpr BYTE RECALL_DATA_PATTERN[] = {0x1B, '#', '#', '0'};
constexpr DWORD MARKER_MINIMUM_BYTES = 6;

}  // namespace

void TParseHandler_DominoA::RegisterCommands() {
  RegisterShortDriverMarkers();
  AddCommand(COMMAND_STORE, 2, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DOMINOA, COMMAND_STORE, STORE_PATTERN, -1, 1);
  AddCommand(COMMAND_RECALL, 2, FLAG_CALL_BEFORE | FLAG_AS_DATA, FUNCTION_DOMINOA, COMMAND_RECALL, RECALL_PATTERN,
             sizeof(RECALL_PATTERN), 1);
  AddCommand(COMMAND_RECALL_DATA, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DOMINOA, COMMAND_RECALL,
             RECALL_DATA_PATTERN, sizeof(RECALL_DATA_PATTERN), 0);
}

bool TParseHandler_DominoA::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  switch (dwCommandId) {
    case COMMAND_STORE: {
      // Store: 15 bytes must be at hand. The four bytes after the pattern are the big-endian data
      // length, to which the 13-byte header is added, so 00 00 01 00 gives 269.
      if (dwAvailable < STORE_MINIMUM_BYTES) return false;
      uint64_t nLength = 0;
      for (DWORD i = 0; i < 4; ++i) nLength = (nLength << 8) | pData[STORE_PATTERN_LENGTH + i];
      // A length the job cannot hold would wrap past 32 bits: the command is as long as it can be.
      dwLength = static_cast<DWORD>(std::min<uint64_t>(nLength + STORE_HEADER_LENGTH, MAXDWORD));
      return true;
    }
    case COMMAND_RECALL:
      dwLength = RECALL_COMMAND_LENGTH;
      return true;
    case COMMAND_RECALL_DATA:
      // Recall data: a little-endian length in bytes 4 and 5, plus the four pattern bytes and
      // those two length bytes, so 0A 00 gives 16.
      if (dwAvailable < MARKER_MINIMUM_BYTES) return false;
      dwLength = (pData[4] | (pData[5] << 8)) + sizeof(RECALL_DATA_PATTERN) + 2;
      return true;
    default:
      // Every other id is one of the driver's markers, measured once six bytes are at hand.
      return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MARKER_MINIMUM_BYTES);
  }
}
