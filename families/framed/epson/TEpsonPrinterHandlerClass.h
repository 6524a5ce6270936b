#pragma once
// The port handler of the Epson colour ink-jet label printers (language ids 32 and 80). Its status
// comes from CEpsonMachine through the machine handler's full and job-time queries; its job stream
// is read by TParseHandlerEpson alone.

#include "CEpsonMachine.h"
#include "TPortHandlerClassMachine.h"

class TEpsonPrinterHandlerClass : public TPortHandlerClassMachine<CEpsonMachine> {
public:
  TEpsonPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // The printer answers on COM, USB and network ports; a parallel port or an IP_ port cannot.
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
};
