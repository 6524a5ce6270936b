#pragma once
// The reader of Diagraph OPC UA replies: the reply element the current query awaits, from its
// first opening tag through its last closing tag.

#include "PortCommunicator.h"

class CDiagraphOPCUAResponseReader : public CPortReader {
public:
  CDiagraphOPCUAResponseReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner);

  // The expected state names the element (2 ConsumableData, 3 ConfigurationData, 4 StatusData);
  // another throws "Unknown state: n". An element written with a self-closing tag has no closing
  // tag and never completes.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
