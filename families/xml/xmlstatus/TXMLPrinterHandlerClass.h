#pragma once
// The port handler of printers that speak the XML status protocol (language id 100).

#include "CXMLMachine.h"
#include "TPortHandlerClassMachine.h"

class TXMLPrinterHandlerClass : public TPortHandlerClassMachine<CXMLMachine> {
public:
  TXMLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
};
