#pragma once
// The Toshiba TEC job stream: the driver's short marker set, measured with at least 13 bytes at
// hand.

#include "ParseHandler.h"

class TParseHandlerToshibaTEC : public TParseHandlerDriverMarkers {
public:
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
