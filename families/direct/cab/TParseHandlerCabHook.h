#pragma once
// The Cab job stream: the printer commands ESC 'c' and ESC 't', passed on and followed by the
// driver's settings delay, and the driver's first four markers as the hook registers them.

#include "ParseHandler.h"

class TParseHandlerCabHook : public TParseHandlerDriverMarkers {
public:
  static constexpr DWORD COMMAND_ESC_C = 63;
  static constexpr DWORD COMMAND_ESC_T = 62;

  void RegisterCommands() override;
};
