#pragma once
// The reply reader of the Intermec DP dialects: the printer's status report is complete once its
// "prstat:" field has arrived; the frame is all that was received.

#include "PortCommunicator.h"

class CIntermecDPPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
