#pragma once
// The reader of XML status replies: a reply is complete once the newest XML declaration is
// followed by a whole StatusResponse element.

#include "PortCommunicator.h"

class CXMLPortReader : public CPortReader {
public:
  CXMLPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // The frame runs from "<StatusResponse" through "</StatusResponse>"; the declaration is not
  // part of it.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
