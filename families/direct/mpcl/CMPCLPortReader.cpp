/*
 * Decides, for the port reader, when an MPCL reply is complete and sets its frame bounds in
 * m_nFrameStart and m_nFrameEnd; any other expected state is never complete.
 */
#include "CMPCLPortReader.h"

#include "AsciiControl.h"

namespace {

constexpr int FOLLOW_UP_REPLY_LENGTH = 12;  // the reply is complete beyond this many bytes

bool IsStatusCharacter(BYTE nByte) { return nByte >= 0x3F && nByte <= 0x60; }

}  // namespace

bool CMPCLPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  if (nExpectedState == EXPECT_FOLLOW_UP) {
    if (nReceived <= FOLLOW_UP_REPLY_LENGTH) return false;
    m_nFrameStart = 0;
    m_nFrameEnd = nReceived;
    return true;
  }
  if (nExpectedState != EXPECT_STATUS) return false;
  // Scanning back from nReceived - 3 keeps i + 2 inside the buffer and picks the newest answer
  // when several came; fewer than 3 bytes skip the loop.
  for (int i = nReceived - 3; i >= 0; --i) {
    if (pBuffer[i] == ENQ && IsStatusCharacter(pBuffer[i + 1]) && IsStatusCharacter(pBuffer[i + 2])) {
      m_nFrameStart = i + 1;
      m_nFrameEnd = i + 3;
      return true;
    }
  }
  return false;
}
