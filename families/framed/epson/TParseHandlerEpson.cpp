/*
 * Registers the Epson job-stream commands, cancel-all with its one-time delay plus the short
 * driver markers, and measures matched commands.
 */
#include "TParseHandlerEpson.h"

void TParseHandlerEpson::RegisterCommands() {
  AddCommand(COMMAND_CANCEL_ALL, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "~JA", -1, 1);
  RegisterShortDriverMarkers();
}

bool TParseHandlerEpson::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
}
