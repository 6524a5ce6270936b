/*
 * Finds where a whole DominoA reply of the expected kind lies in the received bytes. Expect stores
 * the kind as the reader's expected state and switches to custom framing, so CustomCheckFunction
 * decides framing per kind. FrameUpTo records the frame's bounds only once all its bytes have
 * arrived. IsDominoAErrorReply checks whether a frame starts with one of the two error forms.
 */
#include "CDominoAPortReader.h"

namespace {

constexpr std::string_view CONTENT_MARKER{"\x08\x01\x00\x2F", 4};
constexpr std::string_view CONTENT_ERROR{"\x09\x01\x00\x2F\x07", 5};
constexpr std::string_view NAME_MARKER{"\x05\x01\x00\x96", 4};
constexpr std::string_view NAME_ERROR{"\x09\x01\x00\x96\x09", 5};
constexpr std::string_view EXISTS_MARKER{"\x05\x01\x00\xB9", 4};
constexpr std::string_view FREE_SLOT_MARKER{"\x01\x00\x3C", 3};

constexpr int CONTENT_LENGTH_OFFSET = 5;
constexpr int CONTENT_HEADER_LENGTH = 9;
constexpr int NAME_HEADER_LENGTH = 6;

}  // namespace

// Only the start of the reply is compared; an error form further inside does not count.
bool IsDominoAErrorReply(std::string_view reply) {
  return reply.substr(0, NAME_ERROR.size()) == NAME_ERROR || reply.substr(0, CONTENT_ERROR.size()) == CONTENT_ERROR;
}

CDominoAPortReader::CDominoAPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, BUFFER_SIZE) {}

void CDominoAPortReader::Expect(EDominoAReply eReply) {
  m_nExpectedState = eReply;
  SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

int CDominoAPortReader::Find(std::string_view data, std::string_view bytes) {
  const size_t nFound = data.find(bytes);
  return nFound == std::string_view::npos ? -1 : static_cast<int>(nFound);
}

// The end is 64-bit so a large length read from the reply cannot overflow before this check; a
// frame reaching past the received bytes means not yet complete.
bool CDominoAPortReader::FrameUpTo(int nStart, uint64_t nEnd, int nReceived) {
  if (nEnd > static_cast<uint64_t>(nReceived)) return false;
  m_nFrameStart = nStart;
  m_nFrameEnd = static_cast<int>(nEnd);
  return true;
}

bool CDominoAPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  const std::string_view data(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(nReceived));
  auto Byte = [&](int nIndex) { return static_cast<uint64_t>(pBuffer[nIndex]); };
  switch (nExpectedState) {
    case DOMINOA_REPLY_CONTENT: {
      // The error form is looked for first and wins over a content header anywhere in the buffer.
      if (int nError = Find(data, CONTENT_ERROR); nError >= 0) return FrameUpTo(nError, nError + CONTENT_ERROR.size(), nReceived);
      const int nStart = Find(data, CONTENT_MARKER);
      if (nStart < 0 || nStart + CONTENT_HEADER_LENGTH > nReceived) return false;
      uint64_t nLength = 0;
      // Four bytes from offset 5 form a big-endian length: 00 00 01 00 gives 256, so the frame
      // ends 9 + 256 bytes after its start.
      for (int i = 0; i < 4; ++i) nLength = (nLength << 8) | Byte(nStart + CONTENT_LENGTH_OFFSET + i);
      return FrameUpTo(nStart, nStart + CONTENT_HEADER_LENGTH + nLength, nReceived);
    }
    case DOMINOA_REPLY_NAME:
      if (data.substr(0, NAME_ERROR.size()) == NAME_ERROR) return FrameUpTo(0, NAME_ERROR.size(), nReceived);
      if (data.substr(0, NAME_MARKER.size()) != NAME_MARKER || nReceived < NAME_HEADER_LENGTH) return false;
      // The name reply must start the buffer; bytes 4 and 5 give a big-endian count, doubled: a
      // count of 3 makes a frame of 6 + 6 = 12 bytes.
      return FrameUpTo(0, NAME_HEADER_LENGTH + 2 * ((Byte(4) << 8) | Byte(5)), nReceived);
    case DOMINOA_REPLY_EXISTS: {
      const int nStart = Find(data, EXISTS_MARKER);
      return nStart >= 0 && FrameUpTo(nStart, nStart + EXISTS_MARKER.size() + 1, nReceived);
    }
    case DOMINOA_REPLY_FREE_SLOT: {
      // The marker follows the reply's kind byte: 08 for the slot, 09 for the store-full answer.
      const int nStart = Find(data, FREE_SLOT_MARKER) - 1;
      if (nStart < 0) return false;
      // The store-full answer is five bytes long, the slot reply six.
      return FrameUpTo(nStart, nStart + (pBuffer[nStart] == 0x09 ? 5 : 6), nReceived);
    }
    default:
      return false;
  }
}
