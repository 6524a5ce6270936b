/*
 * Scans received bytes for Clarity frames, records where they lie in m_nFrameStart and
 * m_nFrameEnd, and reports whether they end the current wait. CustomCheckFunction clears those
 * bounds on each call, hands poll-reply waits to FindPollReply and walks the other waits frame by
 * frame through FindFrame.
 */
#include "CClarityPortReader.h"

#include <algorithm>

#include "ClarityFrame.h"

namespace {

constexpr int RECEIVE_BUFFER_SIZE = 4096;
constexpr int READER_TIMEOUT_MS = 20000;
constexpr BYTE KIND_SHORT_ACK = 0x07;  // a bare 10-byte frame may come without the marker byte
// An 18-byte frame whose kind has both low bits set ends every wait; kind 0x17 qualifies, since
// 0x17 & 0x03 = 0x03.
constexpr size_t ANSWER_FRAME_LENGTH = 18;

size_t FrameLength(const BYTE* pBuffer, size_t nAt) {
  return pBuffer[nAt + CLARITY_LENGTH_AT] | (static_cast<size_t>(pBuffer[nAt + CLARITY_LENGTH_AT + 1]) << 8);
}

}  // namespace

CClarityPortReader::CClarityPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, RECEIVE_BUFFER_SIZE) {
  m_nTimeout = READER_TIMEOUT_MS;
  m_nExpectedState = -1;
}

bool CClarityPortReader::FindFrame(const BYTE* pBuffer, size_t nFrom, size_t nEnd, size_t& nAt, size_t& nLength) {
  const size_t nWindow = nEnd - nFrom;
  // The scan needs both length bytes inside the window. A frame without its marker passes only as
  // a short ack, and only when the window is exactly one header long.
  for (size_t p = nFrom; p + CLARITY_LENGTH_AT + 2 <= nEnd; ++p) {
    if (pBuffer[p] != CLARITY_START) continue;
    const bool bMarker = p + CLARITY_MARKER_AT < nEnd && pBuffer[p + CLARITY_MARKER_AT] == CLARITY_MARKER;
    const bool bShortAck = nWindow == CLARITY_HEADER_SIZE && pBuffer[p + CLARITY_KIND_AT] == KIND_SHORT_ACK;
    if (!bMarker && !bShortAck) continue;
    const size_t nFrameLength = FrameLength(pBuffer, p);
    // A frame whose claimed length runs past the data is passed over, and the scan goes on from
    // the next byte. A claimed length of 0 is accepted here.
    if (nFrameLength > nEnd - p) continue;
    nAt = p;
    nLength = nFrameLength;
    return true;
  }
  return false;
}

bool CClarityPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  m_nFrameStart = 0;
  m_nFrameEnd = 0;
  if (!pBuffer || nReceived <= 0) return false;
  const size_t nEnd = static_cast<size_t>(nReceived);
  if (nExpectedState == EXPECT_POLL_REPLY) return FindPollReply(pBuffer, nEnd);
  bool bResult = false, bFirst = true;
  size_t nFrom = 0;
  while (nEnd - nFrom >= CLARITY_HEADER_SIZE) {
    size_t nAt = 0, nLength = 0;
    if (!FindFrame(pBuffer, nFrom, nEnd, nAt, nLength)) break;
    if (bFirst) {
      m_nFrameStart = static_cast<int>(nAt);
      m_nFrameEnd = static_cast<int>(nAt + nLength);
      bFirst = false;
    } else {
      // Each later frame adds its length to the end: a 10-byte frame at 0 followed by an 18-byte
      // one gives start 0 and end 28.
      m_nFrameEnd += static_cast<int>(nLength);
    }
    const BYTE byKind = pBuffer[nAt + CLARITY_KIND_AT];
    // With EXPECT_ANY, a kind with either bit of 0x0C set also ends the wait, as the refused kind
    // 0x08 does.
    if (nExpectedState == EXPECT_ANY && (byKind & CLARITY_KIND_ENDS_WAIT)) bResult = true;
    if ((nLength == ANSWER_FRAME_LENGTH && (byKind & CLARITY_KIND_LOW_BITS) == CLARITY_KIND_LOW_BITS) ||
        byKind == CLARITY_KIND_ASKS_ANSWER)
      bResult = true;
    // A frame that claims no length would be found at the same place for ever.
    if (nLength == 0) break;
    nFrom = nAt + nLength;
  }
  return bResult;
}

// The reply is complete only when its whole frame is there: its header alone says nothing yet.
bool CClarityPortReader::FindPollReply(const BYTE* pBuffer, size_t nReceived) {
  for (size_t p = 0; p + CLARITY_MARKER_AT < nReceived; ++p) {
    if (pBuffer[p] != CLARITY_START || pBuffer[p + CLARITY_KIND_AT] != CLARITY_KIND_REQUEST ||
        pBuffer[p + CLARITY_MARKER_AT] != CLARITY_MARKER)
      continue;
    const size_t nLength = std::max(FrameLength(pBuffer, p), CLARITY_HEADER_SIZE);
    // The first matching header decides: if its frame is still incomplete, no later header is
    // tried.
    if (nLength > nReceived - p) return false;
    m_nFrameStart = static_cast<int>(p);
    m_nFrameEnd = static_cast<int>(p + nLength);
    return true;
  }
  return false;
}
