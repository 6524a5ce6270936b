#pragma once
// The SPPL job stream carries only the driver's in-band markers.

#include "ParseHandler.h"

class TParseHandlerSPPL : public TParseHandlerDriverMarkers {};
