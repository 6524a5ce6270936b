#include "TParseHandlerZebraHook.h"

void TParseHandlerZebraHook::RegisterCommands() {
  // "~JA" goes to the printer like its data; afterwards the driver's settings delay gives the
  // printer time to empty its buffers before the next data arrives.
  AddCommand(COMMAND_CANCEL_ALL, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "~JA", -1, 1);
  RegisterDriverMarkers();
  // A program download: no status query at the end of the job, and the download itself passes on
  // unchanged.
  AddCommand(COMMAND_PROGRAM, 4, FLAG_CALL_BEFORE | FLAG_AS_DATA, FUNCTION_NO_END_STATUS, 0, "! PROGRAM", -1, 0);
}

bool TParseHandlerZebraHook::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                              DWORD& dwLength) {
  // The download has no length of its own: it takes everything the block holds.
  if (dwCommandId == COMMAND_PROGRAM) {
    dwLength += dwAvailable;
    return true;
  }
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
}
