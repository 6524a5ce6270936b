#pragma once
// The reader of Epson replies. Every reply is one STX ... ETX frame that begins with the header of
// its query; a printer may still send the tail of an older reply, or status it volunteers, so the
// reader takes the last frame that carries the header the sender waits for.

#include "PortCommunicator.h"

#include <string_view>

// The header a reply of this kind (the state value of its query) begins with, STX included; empty
// for a kind without one.
std::string_view EpsonReplyHeader(int nReplyKind);

class CEpsonPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;

  // True when the data holds a frame STX ... ETX that is longer than the expected kind's header and
  // contains it; the frame runs from its STX to one past its ETX. Without one the frame is the
  // whole data and the reader reads on.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
