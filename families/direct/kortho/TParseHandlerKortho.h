#pragma once
// The Kortho job stream carries only the driver's markers; each but the job-information record
// starts a step of the batch exchange with the printer.

#include "ParseHandler.h"

class TParseHandlerKortho : public TParseHandlerDriverMarkers {
public:
  // The steps of the batch exchange, as the markers name them.
  static constexpr DWORD FUNCTION_BATCH_START = 7;
  static constexpr DWORD FUNCTION_PRINT_COMPLETE = 8;
  static constexpr DWORD FUNCTION_BATCH_COMPLETE = 9;

  void RegisterCommands() override;
};
