/*
 * Adds to the driver marker commands one that matches the CR LF-ended close of each request; the
 * close is sent on as data, and then the message check is called.
 */
#include "TParseHandlerMperia.h"

namespace {

constexpr char REQUEST_END[] = "</request>\r\n";
constexpr DWORD REQUEST_END_LENGTH = sizeof(REQUEST_END) - 1;

}  // namespace

void TParseHandlerMperia::RegisterCommands() {
  TParseHandlerDriverMarkers::RegisterCommands();
  // The request goes to the controller whole; the check runs after it.
  AddCommand(MPERIA_REQUEST_END_ID, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, MPERIA_FUNCTION_MESSAGE_CHECK,
             MPERIA_REQUEST_END_ID, REQUEST_END, -1, 0);
}

bool TParseHandlerMperia::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  if (dwCommandId != MPERIA_REQUEST_END_ID)
    return TParseHandlerDriverMarkers::GetCommandLength(pData, dwAvailable, dwCommandId, dwLength);
  // With fewer than the twelve bytes buffered, this returns false and leaves dwLength untouched.
  if (dwAvailable < REQUEST_END_LENGTH) return false;
  dwLength = REQUEST_END_LENGTH;
  return true;
}
