#pragma once
// The Hitachi job stream: the driver's markers, which the core leaves alone, and ESC "##" 06 after
// each command of the job, at which the printer's answer to the command is checked.

#include "ParseHandler.h"

class TParseHandlerHitachi : public TParseHandlerDriverMarkers {
public:
  // The marker's mode of the job-time query: the command check.
  static constexpr BYTE MODE_COMMAND_CHECK = 6;

  void RegisterCommands() override;
};
