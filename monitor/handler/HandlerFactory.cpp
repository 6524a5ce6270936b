/*
 * Builds the port handler for a language id: the row's creation function if set, otherwise the
 * generic printer handler.
 */
#include "HandlerFactory.h"

#include "LanguageTable.h"
#include "PortContext.h"
#include "TVornPrinterHandlerClass.h"

TPortHandlerClassCommon* CreatePortHandler(TPortContext* pContext, DWORD dwBiDirType, CSystem* pSystem) {
  if (PFN_CreatePortHandler pfnCreate = GetLanguage(dwBiDirType).pfnCreate) return pfnCreate(pContext, pSystem);
  return new TVornPrinterHandlerClass(&pContext->m_dwPortState, pSystem, pContext);
}
