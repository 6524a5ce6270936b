#pragma once
// A reply the printer sends in one piece a while after the request: each read pass waits that
// while and reads once. Complete once any byte came, the frame being all that came; a family whose
// reply must hold more overrides CustomCheckFunction.

#include "PortCommunicator.h"

class COneReadPortReader : public CPortReader {
public:
  COneReadPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner, DWORD dwReplyWaitMs, int nBufferSize = 1024);

  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
  DWORD GetReadTime() override { return 1; }  // one read per pass
  DWORD GetReadDelay() override { return m_dwReplyWaitMs; }

private:
  const DWORD m_dwReplyWaitMs;
};
