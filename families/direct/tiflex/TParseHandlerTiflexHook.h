#pragma once
// The Tiflex job stream carries the driver's first four markers, as the Ultimate hook registers
// them, with the common length rule.

#include "direct/ultimate/TParseHandlerUltimateHook.h"

class TParseHandlerTiflexHook : public TParseHandlerUltimateHook {};
