#pragma once
// The Keyence coder's answer to "EV": "EV" and its error codes, separated by commas, closed by CR;
// a coder without errors answers "EV,0".

#include "PortCommunicator.h"

class CKeyencePortReader : public CPortReader {
public:
  CKeyencePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Complete once the data hold "EV," and a CR behind it; the frame runs from the last such "EV,"
  // to the first CR behind it (without it). A bare "EV" is the request echoed (by the coder or the
  // line), not the answer: the error list may still follow it.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
