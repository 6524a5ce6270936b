#pragma once
// The port handler of the SPPL overprinters (language id 93). Every document it opens tells the
// lower port monitor how to treat the connection through options behind the document name.

#include "CSPPLMachine.h"
#include "TPortHandlerClassMachine.h"

class TSPPLPrinterHandlerClass : public TPortHandlerClassMachine<CSPPLMachine> {
public:
  TSPPLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  std::wstring GetPortOptions() override { return L"|CMO:0|CLTO:10"; }
  std::wstring GetStatusNameSuffix() override { return L"|CLTO:1"; }
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
};
