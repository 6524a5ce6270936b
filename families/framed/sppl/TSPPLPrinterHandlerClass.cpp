/*
 * Builds the SPPL port handler with only its second parse handler set, a TParseHandlerSPPL. A
 * status request ends at once with 1 when SkipsJobTimeQuery holds; otherwise it goes through the
 * machine-based base class poll.
 */
#include "TSPPLPrinterHandlerClass.h"

#include "TParseHandlerSPPL.h"

TSPPLPrinterHandlerClass::TSPPLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerSPPL>());
}

DWORD TSPPLPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) return 1;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}
