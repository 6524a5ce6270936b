#pragma once
// The Ultimate marker's status reply: ACK ";" four hexadecimal digits ";" a text, closed by ";",
// CR or LF. Job-line answers (ACK ";" ... CR LF) may come before it on the same line.

#include "PortCommunicator.h"

class CUltimatePortReader : public CPortReader {
public:
  CUltimatePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Complete once the last ACK that opens a status reply (";" behind it and six bytes on) has the
  // terminator of its text; the frame is the number, ";" and the text, without the terminator.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
