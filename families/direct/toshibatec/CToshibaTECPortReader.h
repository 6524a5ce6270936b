#pragma once
// The Toshiba TEC status frame: SOH STX, two code characters, '1', four bytes not looked at, ETX
// EOT CR LF, 13 bytes in all.

#include "PortCommunicator.h"

class CToshibaTECPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  ~CToshibaTECPortReader() override = default;
  // The last whole frame in the received bytes; the frame handed on is its two code characters.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
