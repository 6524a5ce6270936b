#pragma once
// The Leibinger job stream: the driver's markers, and ESC "##" 06, after which the printer's
// answers to the job's commands are read away.

#include "ParseHandler.h"

class TParseHandlerLeib : public TParseHandlerDriverMarkers {
public:
  void RegisterCommands() override;
};
