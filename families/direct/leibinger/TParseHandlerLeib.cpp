#include "TParseHandlerLeib.h"

void TParseHandlerLeib::RegisterCommands() {
  // The records and the status request reach no handling of the core's; the drain marker runs the
  // job-time query once job data were sent.
  AddCommand(1, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 0, 1, "\x1b##\x01", 4, 1);
  AddCommand(2, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 0, 2, "\x1b##\x03", 4, 1);
  AddCommand(3, 2, FLAG_CALL_BEFORE | FLAG_SWALLOW, 5, 3, "\x1b##\x04", 4, 1);
  AddCommand(4, 2, FLAG_SWALLOW, 0, 0, "\x1b##\x05", 4, 0);
  AddCommand(6, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_STATUS_AFTER_DATA, 6, "\x1b##\x06", 4, 0);
}
