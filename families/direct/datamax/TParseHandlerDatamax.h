#pragma once
// The Datamax job stream: the driver's short marker set and the printer's SOH 'C' SOH 'B', which
// goes on to the printer and is followed by the driver's delay.

#include "ParseHandler.h"

class TParseHandlerDatamax : public TParseHandlerDriverMarkers {
public:
  static constexpr DWORD COMMAND_DELAY = 59;

  void RegisterCommands() override;
};
