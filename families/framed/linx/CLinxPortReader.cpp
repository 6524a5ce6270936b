#include "CLinxPortReader.h"

#include "AsciiControl.h"

namespace {

constexpr BYTE START_BYTES[] = {0x06, 0x15};  // behind ESC: ACK, then NAK
constexpr int LINX_READ_BUFFER_SIZE = 1024;

// The first ESC followed by the byte at or after nFrom, wholly within the data; -1 when none.
int FindEscPair(const BYTE* pBuffer, int nReceived, int nFrom, BYTE bySecond) {
  for (int i = nFrom; i + 1 < nReceived; ++i)
    if (pBuffer[i] == ESC && pBuffer[i + 1] == bySecond) return i;
  return -1;
}

}  // namespace

CLinxPortReader::CLinxPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, LINX_READ_BUFFER_SIZE) {
  m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  m_nExpectedState = -1;
}

bool CLinxPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  if (!pBuffer || nExpectedState != LINX_EXPECT_REPLY) return false;
  for (BYTE byStart : START_BYTES) {
    const int nStart = FindEscPair(pBuffer, nReceived, 0, byStart);
    if (nStart < 0) continue;
    const int nEnd = FindEscPair(pBuffer, nReceived, nStart + 1, ETX);
    if (nEnd < 0) continue;
    m_nFrameStart = nStart;
    m_nFrameEnd = nEnd + 2;
    return true;
  }
  return false;
}
