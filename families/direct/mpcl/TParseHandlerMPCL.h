#pragma once
// The MPCL job stream: the driver's markers and the printer's "^CA" command, behind which the
// driver's delay is kept.

#include "ParseHandler.h"

class TParseHandlerMPCL : public TParseHandlerDriverMarkers {
public:
  static constexpr DWORD COMMAND_DELAY = 59;

  void RegisterCommands() override;
};
