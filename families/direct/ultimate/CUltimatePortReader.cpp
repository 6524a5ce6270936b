#include "CUltimatePortReader.h"

#include "AsciiControl.h"

namespace {

constexpr int NUMBER_OFFSET = 2;  // ACK ";" NNNN
constexpr int TEXT_OFFSET = 7;    // ACK ";" NNNN ";" text

bool IsTextEnd(BYTE b) { return b == ';' || b == '\r' || b == '\n'; }

}  // namespace

CUltimatePortReader::CUltimatePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, 1024) {}

bool CUltimatePortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  for (int p = nReceived - TEXT_OFFSET; p >= 0; --p) {
    if (pBuffer[p] != ACK || pBuffer[p + 1] != ';' || pBuffer[p + TEXT_OFFSET - 1] != ';') continue;
    // The last reply decides: its text must have ended, or the reply is still coming.
    for (int q = p + TEXT_OFFSET; q < nReceived; ++q) {
      if (!IsTextEnd(pBuffer[q])) continue;
      m_nFrameStart = p + NUMBER_OFFSET;
      m_nFrameEnd = q;
      return true;
    }
    return false;
  }
  return false;
}
