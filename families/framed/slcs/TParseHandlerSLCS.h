#pragma once
// The SLCS job stream carries only the driver's in-band markers.

#include "ParseHandler.h"

class TParseHandlerSLCS : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
