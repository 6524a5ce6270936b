#pragma once
// The SLCS job stream carries only the driver's in-band markers.

#include "ParseHandler.h"

class TParseHandlerSLCS : public TParseHandlerDriverMarkers {};
