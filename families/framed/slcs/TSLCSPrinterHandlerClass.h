#pragma once
// The port handler of the SLCS label printers (language id 99).

#include "CSLCSMachine.h"
#include "TPortHandlerClassMachine.h"

class TSLCSPrinterHandlerClass : public TPortHandlerClassMachine<CSLCSMachine> {
public:
  TSLCSPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD GetTimeout(TStatusRequest& request, DWORD dwJobTime) override;
  DWORD UseFamilyParserFirst() override;
};
