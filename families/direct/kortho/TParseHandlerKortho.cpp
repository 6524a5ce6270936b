#include "TParseHandlerKortho.h"

void TParseHandlerKortho::RegisterCommands() {
  // The settings record starts the batch, the status request waits for the print, the dropped
  // marker completes the batch; the job-information record is only taken out of the data.
  AddCommand(1, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_BATCH_START, 0, "\x1b##\x01", 4, 1);
  AddCommand(2, 2, FLAG_SWALLOW, 0, 0, "\x1b##\x03", 4, 1);
  AddCommand(3, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_PRINT_COMPLETE, 0, "\x1b##\x04", 4, 1);
  AddCommand(4, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_BATCH_COMPLETE, 0, "\x1b##\x05", 4, 0);
}
