#pragma once
// The handler factory: builds the handler class of a printer language id.

#include <windows.h>

class CSystem;
class TPortHandlerClassCommon;
struct TPortContext;

TPortHandlerClassCommon* CreatePortHandler(TPortContext* pContext, DWORD dwBiDirType, CSystem* pSystem);
