/*
 * Finds, in received printer bytes, the last reply made of colon-joined groups of seven or eight
 * N/Y flags ended by CR, and marks its bounds.
 */
#include "CDatamaxPortReader.h"

namespace {

constexpr BYTE CR = 0x0D;
constexpr int MIN_GROUP = 7;
constexpr int MAX_GROUP = 8;

bool IsFlag(BYTE nByte) { return nByte == 'N' || nByte == 'Y'; }

// How many flags, at most eight, stand right before nEnd.
int FlagsBefore(const BYTE* pBuffer, int nEnd) {
  int nCount = 0;
  while (nCount < MAX_GROUP && nEnd - nCount > 0 && IsFlag(pBuffer[nEnd - nCount - 1])) ++nCount;
  return nCount;
}

}  // namespace

bool CDatamaxPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  if (!pBuffer || nReceived <= 1) return false;
  // Scanning back from the end picks the latest reply; a CR below index seven cannot have seven
  // flags before it.
  for (int nCr = nReceived - 1; nCr >= MIN_GROUP; --nCr) {
    if (pBuffer[nCr] != CR) continue;
    const int nLast = FlagsBefore(pBuffer, nCr);
    if (nLast < MIN_GROUP) continue;
    int nStart = nCr - nLast;
    // Earlier groups hang on by a colon each.
    while (nStart > 0 && pBuffer[nStart - 1] == ':') {
      const int nGroup = FlagsBefore(pBuffer, nStart - 1);
      if (nGroup < MIN_GROUP) break;
      // Example: "NNNNNNN:YYYYYYYY\r" gives nStart 8, then steps over seven flags and the colon to
      // 0.
      nStart -= nGroup + 1;
    }
    m_nFrameStart = nStart;
    m_nFrameEnd = nCr + 1;
    return true;
  }
  return false;
}
