#include "TParseHandlerCabHook.h"

void TParseHandlerCabHook::RegisterCommands() {
  // The printer needs the driver's delay after either command before it takes more data.
  AddCommand(COMMAND_ESC_C, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "\x1B" "c", 2, 1);
  AddCommand(COMMAND_ESC_T, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "\x1B" "t", 2, 1);
  RegisterDriverMarkers(4);
}
