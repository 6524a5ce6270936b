#pragma once
// The job stream of a Koenig & Bauer coder carries only the driver's in-band markers.

#include "ParseHandler.h"

class TParseHandlerKoenigBauer : public TParseHandlerDriverMarkers {};
