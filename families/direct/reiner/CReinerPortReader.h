#pragma once
// The Reiner device-status record: read once, a while after the call, as the printer answers a
// call in one piece. Whatever that read brings is the reply; its length is checked by the handler.

#include "PortCommunicator.h"

class CReinerPortReader : public CPortReader {
public:
  CReinerPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Complete once any byte came; the frame is all that came.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
  DWORD GetReadTime() override { return 1; }  // one read per pass
  DWORD GetReadDelay() override;
};
