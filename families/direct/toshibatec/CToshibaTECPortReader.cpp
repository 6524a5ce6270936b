/*
 * Recognizes the Toshiba TEC status frame and hands on its two code characters.
 */
#include "CToshibaTECPortReader.h"

#include "AsciiControl.h"

namespace {

constexpr int FRAME_LENGTH = 13;

bool IsFrameAt(const BYTE* p) {
  return p[0] == SOH && p[1] == STX && p[4] == '1' && p[9] == ETX && p[10] == EOT && p[11] == '\r' && p[12] == '\n';
}

}  // namespace

bool CToshibaTECPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer) return false;
  // Scans backwards from the last start where a frame fits, so the newest frame wins; fewer than
  // 13 bytes never match.
  for (int i = nReceived - FRAME_LENGTH; i >= 0; --i) {
    if (!IsFrameAt(pBuffer + i)) continue;
    m_nFrameStart = i + 2;
    m_nFrameEnd = i + 4;
    return true;
  }
  return false;
}
