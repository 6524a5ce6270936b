#pragma once
// The Keyence job stream carries only the driver's short marker set.

#include "ParseHandler.h"

class TParseHandlerKeyence : public TParseHandlerDriverMarkers {};
