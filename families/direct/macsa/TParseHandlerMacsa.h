#pragma once
// The Macsa job stream carries only the driver's short marker set; the data of a command with data
// ends, as a laser file's does, before the next ESC.

#include "ParseHandler.h"

class TParseHandlerMacsa : public TParseHandlerDriverMarkers {
public:
  // The command id is unused: see TParseHandlerLeonardo::DataLengthBeforeEscape.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
