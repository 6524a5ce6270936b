#pragma once
// The MPCL replies: the status answer ENQ and two status characters, and the answer to "{J,4}",
// of which only its length counts.

#include "PortCommunicator.h"

class CMPCLPortReader : public CPortReader {
public:
  // The expected states of the two exchanges.
  static constexpr int EXPECT_STATUS = 0;
  static constexpr int EXPECT_FOLLOW_UP = 1;

  using CPortReader::CPortReader;
  ~CMPCLPortReader() override = default;
  // Status: the last ENQ followed by two characters of 0x3F to 0x60; the frame is the two
  // characters. Follow-up: complete once more than 12 bytes have come.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
