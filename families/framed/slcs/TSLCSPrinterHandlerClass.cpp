/*
 * Installs the SLCS job parser into the machine-driven port handler and overrides how status polls
 * are timed.
 */
#include "TSLCSPrinterHandlerClass.h"

#include "TParseHandlerSLCS.h"

TSLCSPrinterHandlerClass::TSLCSPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerSLCS>());
}

DWORD TSLCSPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  // When SkipsJobTimeQuery holds, 1 is returned without running the machine's exchange.
  if (SkipsJobTimeQuery(request)) return 1;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}

// Every timeout type gets 0xFFFFFFFF.
DWORD TSLCSPrinterHandlerClass::GetTimeout(TStatusRequest&, DWORD) { return 0xFFFFFFFF; }

DWORD TSLCSPrinterHandlerClass::UseFamilyParserFirst() { return 1; }

