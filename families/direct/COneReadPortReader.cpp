/*
 * Counts any nonempty read as the whole reply: each read pass waits m_dwReplyWaitMs, reads once,
 * and the frame spans every byte received.
 */
#include "COneReadPortReader.h"

COneReadPortReader::COneReadPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner, DWORD dwReplyWaitMs,
                                       int nBufferSize)
    : CPortReader(pSystem, hPort, pOwner, nBufferSize), m_dwReplyWaitMs(dwReplyWaitMs) {}

bool COneReadPortReader::CustomCheckFunction(const BYTE*, int nReceived, int) {
  if (nReceived <= 0) return false;
  m_nFrameStart = 0;
  m_nFrameEnd = nReceived;
  return true;
}
