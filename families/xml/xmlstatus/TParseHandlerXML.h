#pragma once
// The job stream of an XML status printer carries only the driver's in-band markers.

#include "ParseHandler.h"

class TParseHandlerXML : public TParseHandlerDriverMarkers {};
