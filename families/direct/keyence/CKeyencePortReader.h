#pragma once
// The Keyence coder's answer to "EV": "EV" and its error codes, separated by commas, closed by CR.

#include "PortCommunicator.h"

class CKeyencePortReader : public CPortReader {
public:
  CKeyencePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Complete once the data holds "EV"; the frame runs from the last "EV" to the first CR behind it
  // (without it), or to the end of the data.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
