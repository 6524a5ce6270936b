/*
 * Frames the coder's answer to "EV". A backward scan finds the last "EV," that has a CR behind it,
 * and records where that frame starts and ends.
 */
#include "CKeyencePortReader.h"

CKeyencePortReader::CKeyencePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, 1024) {}

bool CKeyencePortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  int nCr = -1;  // the first CR behind position p, if any
  for (int p = nReceived - 1; p >= 0; --p) {
    if (pBuffer[p] == '\r') {
      nCr = p;
      continue;
    }
    if (nCr < 0 || p + 2 >= nCr || pBuffer[p] != 'E' || pBuffer[p + 1] != 'V' || pBuffer[p + 2] != ',') continue;
    m_nFrameStart = p;
    m_nFrameEnd = nCr;
    return true;
  }
  return false;
}
