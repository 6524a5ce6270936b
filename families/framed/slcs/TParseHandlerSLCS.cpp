/*
 * Registers only the short driver markers and measures each one through the driver-marker length
 * helper.
 */
#include "TParseHandlerSLCS.h"

void TParseHandlerSLCS::RegisterCommands() { RegisterShortDriverMarkers(); }

bool TParseHandlerSLCS::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
}
