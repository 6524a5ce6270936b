#include "TParseHandler_Intercomm5.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr DWORD HEADER_LENGTH = 4;
constexpr DWORD LENGTH_FIELD = 4;
// The least a message of blocks needs before its length can be told.
constexpr DWORD MIN_BLOCK_MESSAGE = HEADER_LENGTH + LENGTH_FIELD + 1;

// Walks a message's blocks within the available bytes. Every length field is read only when it has
// arrived whole; positions are kept in 64 bits so that no length wraps them.
class CMessageWalk {
public:
  CMessageWalk(const BYTE* pData, DWORD dwAvailable, uint64_t nStart)
      : m_pData(pData), m_dwAvailable(dwAvailable), m_nPos(nStart) {}

  // Exactly one length field's worth of bytes left behind a block counts as "not yet": the
  // message goes on behind it.
  bool MoreToCome() const { return m_nPos <= m_dwAvailable && m_dwAvailable - m_nPos == LENGTH_FIELD; }
  // The 32-bit big-endian value at the position, moving past it; none when it has not arrived whole.
  std::optional<uint32_t> ReadField() {
    if (m_nPos + LENGTH_FIELD > m_dwAvailable) return std::nullopt;
    const BYTE* p = m_pData + m_nPos;
    m_nPos += LENGTH_FIELD;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
  }
  // Moves past a block: its length field and its bytes.
  bool SkipBlock() {
    const std::optional<uint32_t> nLength = ReadField();
    if (!nLength) return false;
    m_nPos += *nLength;
    return true;
  }
  void Skip(uint64_t nBytes) { m_nPos += nBytes; }
  uint64_t Position() const { return m_nPos; }

private:
  const BYTE* m_pData;
  DWORD m_dwAvailable;
  uint64_t m_nPos;
};

// A message longer than 32 bits can count runs to the end of the job.
DWORD ToLength(uint64_t nPosition) {
  return static_cast<DWORD>(std::min<uint64_t>(nPosition, std::numeric_limits<DWORD>::max()));
}

// Message 1023: three blocks and one byte; it counts only once it has arrived whole.
bool MessageWithThreeBlocks(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength) {
  if (dwAvailable < HEADER_LENGTH + LENGTH_FIELD) return false;
  CMessageWalk walk(pData, dwAvailable, HEADER_LENGTH);
  if (!walk.SkipBlock() || walk.MoreToCome() || !walk.SkipBlock() || walk.MoreToCome() || !walk.SkipBlock())
    return false;
  walk.Skip(1);
  if (walk.Position() > dwAvailable) return false;
  dwLength = static_cast<DWORD>(walk.Position());
  return true;
}

// Messages 1009 and 1100: a header of nHeader bytes and two blocks.
bool MessageWithTwoBlocks(const BYTE* pData, DWORD dwAvailable, DWORD nHeader, DWORD& dwLength) {
  if (dwAvailable < MIN_BLOCK_MESSAGE) return false;
  CMessageWalk walk(pData, dwAvailable, nHeader);
  if (!walk.SkipBlock() || walk.MoreToCome() || !walk.SkipBlock()) return false;
  dwLength = ToLength(walk.Position());
  return true;
}

// Messages 1017 and 1101: a header of nHeader bytes, two blocks, then a count of block pairs.
bool MessageWithBlockPairs(const BYTE* pData, DWORD dwAvailable, DWORD nHeader, DWORD& dwLength) {
  if (dwAvailable < MIN_BLOCK_MESSAGE) return false;
  CMessageWalk walk(pData, dwAvailable, nHeader);
  if (!walk.SkipBlock() || walk.MoreToCome() || !walk.SkipBlock() || walk.MoreToCome()) return false;
  const std::optional<uint32_t> nPairs = walk.ReadField();
  if (!nPairs || walk.MoreToCome()) return false;
  // Every pair's length fields are read within the available bytes, so the count cannot make this
  // loop run longer than the data.
  for (uint32_t i = 0; i < *nPairs; ++i)
    if (!walk.SkipBlock() || !walk.SkipBlock()) return false;
  dwLength = ToLength(walk.Position());
  return true;
}

}  // namespace

void TParseHandler_Intercomm5::RegisterCommands() {
  RegisterShortDriverMarkers();
  struct TMessage {
    DWORD dwId, dwType;
    BYTE abPattern[4];
  };
  static const TMessage aMessages[] = {
      {COMMAND_MESSAGE_1023, 2, {0x07, 0x01, 0x03, 0xFF}},    {COMMAND_PRINT_GROUP_STATE, 1, {0x04, 0x01, 0x6A, 0x13}},
      {COMMAND_MESSAGE_1100, 2, {0x07, 0x01, 0x04, 0x4C}},    {COMMAND_MESSAGE_1101, 2, {0x07, 0x01, 0x04, 0x4D}},
      {COMMAND_MESSAGE_1009, 2, {0x07, 0x01, 0x03, 0xF1}},    {COMMAND_MESSAGE_1017, 2, {0x07, 0x01, 0x03, 0xF9}},
  };
  // Each goes to the printer as data; the handler reads the reply once it has been sent.
  for (const TMessage& message : aMessages)
    AddCommand(message.dwId, message.dwType, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_INTERCOM5, message.dwId,
               message.abPattern, sizeof(message.abPattern), 1);
}

bool TParseHandler_Intercomm5::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                                DWORD& dwLength) {
  switch (dwCommandId) {
    case COMMAND_PRINT_GROUP_STATE:
      dwLength = HEADER_LENGTH + 1;  // the printhead byte
      return true;
    case COMMAND_MESSAGE_1023:
      return MessageWithThreeBlocks(pData, dwAvailable, dwLength);
    case COMMAND_MESSAGE_1009:
      return MessageWithTwoBlocks(pData, dwAvailable, HEADER_LENGTH, dwLength);
    case COMMAND_MESSAGE_1100:
      return MessageWithTwoBlocks(pData, dwAvailable, HEADER_LENGTH + 1, dwLength);
    case COMMAND_MESSAGE_1017:
      return MessageWithBlockPairs(pData, dwAvailable, HEADER_LENGTH, dwLength);
    case COMMAND_MESSAGE_1101:
      return MessageWithBlockPairs(pData, dwAvailable, HEADER_LENGTH + 1, dwLength);
    default:
      return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  }
}
