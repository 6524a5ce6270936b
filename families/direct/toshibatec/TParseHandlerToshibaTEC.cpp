/*
 * Measures Toshiba TEC job-stream markers with the shared driver-marker rule.
 */
#include "TParseHandlerToshibaTEC.h"

bool TParseHandlerToshibaTEC::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                               DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 13);
}
