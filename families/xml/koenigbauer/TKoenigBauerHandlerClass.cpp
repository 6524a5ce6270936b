/*
 * Sets up the Koenig & Bauer port handler with the driver-marker parse handler. It narrows when a
 * status query runs, then defers to the machine handler's own check.
 */
#include "TKoenigBauerHandlerClass.h"

#include "TParseHandlerKoenigBauer.h"

TKoenigBauerHandlerClass::TKoenigBauerHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerKoenigBauer>());
}

DWORD TKoenigBauerHandlerClass::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  constexpr WORD NO_STATUS_QUERY = 2;
  if (dwForce && nMode != 1) return 0;
  if (m_wSettingsFlags & NO_STATUS_QUERY) return 0;
  return TPortHandlerClassMachine::IsStatusCheckNeeded(dwForce, nMode);
}
