#pragma once
// The job stream of the Ultimate laser markers and of the coder families that share it: the
// driver's first four markers as the hook registers them (the digit-zero marker is not looked for),
// with the common length rule of the short marker set.

#include "ParseHandler.h"

class TParseHandlerUltimateHook : public TParseHandlerDriverMarkers {
public:
  void RegisterCommands() override;
};
