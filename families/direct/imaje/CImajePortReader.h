#pragma once
// The Imaje coder's reply to "!S": read once, a while after the request, as the coder answers a
// query in one piece. It may first only acknowledge the request (ACK), and then the query is asked
// again.

#include "COneReadPortReader.h"

class CImajePortReader : public COneReadPortReader {
public:
  CImajePortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // Complete once the reply, read as text, holds more than the eight flag characters and is no
  // acknowledgement; the frame is the whole reply.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
