#include "CKeyencePortReader.h"

CKeyencePortReader::CKeyencePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortReader(pSystem, hPort, pOwner, 1024) {}

bool CKeyencePortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  for (int p = nReceived - 2; p >= 0; --p) {
    if (pBuffer[p] != 'E' || pBuffer[p + 1] != 'V') continue;
    m_nFrameStart = p;
    m_nFrameEnd = nReceived;
    for (int q = p + 2; q < nReceived; ++q) {
      if (pBuffer[q] == '\r') {
        m_nFrameEnd = q;
        break;
      }
    }
    return true;
  }
  return false;
}
