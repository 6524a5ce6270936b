#pragma once
// The Datamax flag reply: groups of seven or eight 'N'/'Y' flags joined by colons and closed by a
// carriage return.

#include "PortCommunicator.h"

class CDatamaxPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  ~CDatamaxPortReader() override = default;
  // Complete once the received bytes hold a whole reply; the frame is the last whole reply, from
  // its first flag to its carriage return. Only the bytes of this exchange count, so a reply to an
  // earlier request never answers this one.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
