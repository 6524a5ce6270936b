/*
 * Registers the DCP job stream's commands with the parse core. There are three: the driver's short
 * markers, the fixed-length UTF-16 closing tag of an XML envelope, and the start of a laser
 * dialect JSON command. GetCommandLength measures each JSON command's length here; the driver's
 * markers go to the shared marker measure.
 */
#include "TParseHandlerDCP.h"

namespace {

// Both pass to the printer; the core calls the handler after them.
constexpr DWORD FLAGS_AFTER_AS_DATA = FLAG_CALL_AFTER | FLAG_AS_DATA;
// A pattern command has the fixed length given at registration.
constexpr DWORD KIND_PATTERN = 1;
// A measured command has no fixed length (-1 at registration); GetCommandLength finds it.
constexpr DWORD KIND_MEASURED = 2;

// "</Envelope>" in UTF-16 little-endian.
const BYTE ENVELOPE_END[] = {'<', 0, '/', 0, 'E', 0, 'n', 0, 'v', 0, 'e', 0, 'l', 0, 'o', 0, 'p', 0, 'e', 0, 0x3E, 0};
static_assert(sizeof(ENVELOPE_END) == 22);
const char JSON_COMMAND_START[] = "{\"id\"";

}  // namespace

void TParseHandlerDCP::RegisterCommands() {
  RegisterShortDriverMarkers();
  AddCommand(COMMAND_ENVELOPE_END, KIND_PATTERN, FLAGS_AFTER_AS_DATA, FUNCTION_XML_REPLY, COMMAND_ENVELOPE_END,
             ENVELOPE_END, sizeof(ENVELOPE_END), 1);
  AddCommand(COMMAND_JSON, KIND_MEASURED, FLAGS_AFTER_AS_DATA, FUNCTION_JSON_COMMAND, COMMAND_JSON, JSON_COMMAND_START,
             -1, 1);
}

bool TParseHandlerDCP::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) {
  if (dwCommandId != COMMAND_JSON) return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
  // The scan starts at 1 so pData[p - 1] stays inside the buffer, and the command ends after the
  // first "]}". For {"id":1,"params":[]}, ']' is at index 18 and '}' at 19, so the length is 20.
  // With no "]}" in the bytes seen so far, no length is known and false is returned.
  for (DWORD p = 1; p < dwAvailable; ++p)
    if (pData[p] == '}' && pData[p - 1] == ']') {
      dwLength = p + 1;
      return true;
    }
  return false;
}
