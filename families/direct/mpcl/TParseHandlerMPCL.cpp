#include "TParseHandlerMPCL.h"

void TParseHandlerMPCL::RegisterCommands() {
  // "^CA" goes on to the printer; after it the core waits the delay the settings record gave.
  AddCommand(COMMAND_DELAY, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "^CA", -1, 1);
  RegisterShortDriverMarkers();
}
