/*
 * Registers the printer's delay command, passed on as data with the delay after it, then the short
 * driver markers.
 */
#include "TParseHandlerDatamax.h"

void TParseHandlerDatamax::RegisterCommands() {
  static const BYTE DELAY_COMMAND[] = {0x01, 'C', 0x01, 'B'};
  AddCommand(COMMAND_DELAY, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, DELAY_COMMAND,
             sizeof(DELAY_COMMAND), 1);
  RegisterShortDriverMarkers();
}
