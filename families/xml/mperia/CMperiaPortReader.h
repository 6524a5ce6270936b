#pragma once
// The reader of Mperia replies: complete once "<response", the ">" that ends its tag and then
// "</response>" have arrived.

#include "PortCommunicator.h"

class CMperiaPortReader : public CPortReader {
public:
  CMperiaPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // The frame runs from "<response" through "</response>". Only the nine bytes of "<response" are
  // matched, so a tag such as responseX closed by "</response>" completes a reply too; an empty
  // element written with a self-closing tag never does.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
