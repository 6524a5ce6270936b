/*
 * Registers the Hitachi markers, ESC "##" followed by a command byte; only the 06 marker carries
 * the driver-record function and the command-check mode.
 */
#include "TParseHandlerHitachi.h"

void TParseHandlerHitachi::RegisterCommands() {
  AddCommand(1, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 0, 0, "\x1b##\x01", 4, 1);
  AddCommand(2, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 0, 0, "\x1b##\x03", 4, 1);
  AddCommand(3, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 0, 0, "\x1b##\x04", 4, 1);
  AddCommand(4, 2, FLAG_SWALLOW, 0, 0, "\x1b##\x05", 4, 1);
  AddCommand(6, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_DRIVER_RECORD, MODE_COMMAND_CHECK, "\x1b##\x06", 4, 0);
}
