#pragma once
// The reader of Koenig & Bauer answers: the inner text of the first GP block that is not the
// printer's greeting.

#include "PortCommunicator.h"

class CKBAPortReader : public CPortReader {
public:
  CKBAPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
