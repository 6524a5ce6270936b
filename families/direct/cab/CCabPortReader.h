#pragma once
// The Cab printers answer the status request ESC 's' with nine characters: the online flag, an
// error letter or '-', then seven 'Y' or 'N' flags.

#include "PortCommunicator.h"

class CCabPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  ~CCabPortReader() override = default;
  // The first run of nine bytes from "YN0123456789" (the second byte of a run may be any byte);
  // the frame is that run.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;

  // A character of the status line other than its error letter: "YN0123456789".
  static bool IsStatusCharacter(BYTE nByte);
};
