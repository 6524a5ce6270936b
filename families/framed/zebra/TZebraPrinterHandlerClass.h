#pragma once
// The port handler of the Zebra label printers (language ids 13, 15, 22, 25, 46, 47, 48, 78). Its
// status comes from CZebraMachine; with job tracking on, a status request in the job also collects
// the RFID data the printer sends back for the labels it encoded.

#include "CZebraMachine.h"
#include "TPortHandlerClassMachine.h"

class TZebraPrinterHandlerClass : public TPortHandlerClassMachine<CZebraMachine> {
public:
  TZebraPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                     DWORD* pcbBuffer) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
};
