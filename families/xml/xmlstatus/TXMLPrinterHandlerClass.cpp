#include "TXMLPrinterHandlerClass.h"

#include "TParseHandlerXML.h"

TXMLPrinterHandlerClass::TXMLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerXML>());
}

DWORD TXMLPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) {
    // Nothing asked is nothing against the job: it goes on, and the end of the document does not
    // poll again and again for an answer that never comes.
    *context.m_pCheckResult = 1;
    return 1;
  }
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}
