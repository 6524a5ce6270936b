#include "HandlerFactory.h"

// No handler class exists yet: every language id is refused.
TPortHandlerClassCommon* CreatePortHandler(TPortContext*, DWORD, CSystem*) { return nullptr; }
