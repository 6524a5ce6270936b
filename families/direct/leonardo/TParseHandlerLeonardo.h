#pragma once
// The Leonardo job stream carries only the driver's four markers. Its data length rule ends a
// laser file's data before the next ESC; the WSI parse handler shares that rule.

#include "ParseHandler.h"

class TParseHandlerLeonardo : public TParseHandlerDriverMarkers {
public:
  // The command id is unused: see DataLengthBeforeEscape.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;

  // The data up to the first ESC among all but the last 12 bytes (the length of "</laserfile>"),
  // or those bytes when there is no ESC; false only for an empty buffer.
  static bool DataLengthBeforeEscape(const BYTE* pData, DWORD dwAvailable, DWORD& dwLength);
};
