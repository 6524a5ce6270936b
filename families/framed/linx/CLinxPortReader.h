#pragma once
// The reader of Linx replies: a reply runs from ESC ACK (or ESC NAK) to the first ESC ETX behind
// it. The checksum byte behind ESC ETX is neither awaited nor checked.

#include "PortCommunicator.h"

// The reader's expected state while a Linx reply is awaited.
constexpr int LINX_EXPECT_REPLY = 1;

class CLinxPortReader : public CPortReader {
public:
  CLinxPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // True once the data holds ESC ACK or ESC NAK followed by ESC ETX; the frame is from the first
  // byte of the start marker to the last byte of ESC ETX (the end index one past it).
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
