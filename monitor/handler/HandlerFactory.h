#pragma once
// The handler factory: builds the handler class that the language table names for a printer
// language id, and the generic handler for an id without a family.

#include <windows.h>

class CSystem;
class TPortHandlerClassCommon;
struct TPortContext;

TPortHandlerClassCommon* CreatePortHandler(TPortContext* pContext, DWORD dwBiDirType, CSystem* pSystem);
