#include "TDiagraphOPCUAPrinterHandlerClass.h"

#include "TParseHandlerDiagraphOPCUA.h"

TDiagraphOPCUAPrinterHandlerClass::TDiagraphOPCUAPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                                     TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(std::make_unique<TParseHandlerDiagraphOPCUA>());
}

void TDiagraphOPCUAPrinterHandlerClass::BeforeStartDocument() { m_bSendFailed = false; }

bool TDiagraphOPCUAPrinterHandlerClass::AbandonExchanges() {
  // A failed write stops its own job only: a pass-through between the jobs goes out.
  m_bSendFailed = false;
  return TPortHandlerClassMachine::AbandonExchanges();
}

bool TDiagraphOPCUAPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten,
                                                      DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                                                      TSharedProgress* pProgress) {
  *pcbWritten = 0;
  if (m_bSendFailed) return false;
  if (TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, pProgress))
    return true;
  // A command cut short would leave the printer with half an element: nothing more of this job
  // goes out.
  SetJobStatusText(L"Error - Incorrect command data");
  m_bJobOk = 0;
  *pcbWritten = 0;
  m_bSendFailed = true;
  return false;
}

DWORD TDiagraphOPCUAPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request,
                                                                  TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) {
    // Nothing asked is nothing against the job: it goes on, and the end of the document does not
    // poll again and again for an answer that never comes.
    *context.m_pCheckResult = 1;
    return 1;
  }
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}
