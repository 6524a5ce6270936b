/*
 * Registers the driver's first four markers for the Ultimate job stream.
 */
#include "TParseHandlerUltimateHook.h"

void TParseHandlerUltimateHook::RegisterCommands() { RegisterDriverMarkers(4); }
