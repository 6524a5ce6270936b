#include "TXMLPrinterHandlerClass.h"

#include "TParseHandlerXML.h"

TXMLPrinterHandlerClass::TXMLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerXML>());
}

DWORD TXMLPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) return 1;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}
