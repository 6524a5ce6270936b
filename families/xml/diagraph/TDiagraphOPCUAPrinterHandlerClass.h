#pragma once
// The port handler of Diagraph printers of the OPC UA family (language id 94). The job is a stream
// of XML command elements; the first failed write of a job marks it with an error and stops every
// further write of it.

#include "CDiagraphOPCUAMachine.h"
#include "TPortHandlerClassMachine.h"

class TDiagraphOPCUAPrinterHandlerClass : public TPortHandlerClassMachine<CDiagraphOPCUAMachine> {
public:
  TDiagraphOPCUAPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  void BeforeStartDocument() override;
  bool AbandonExchanges() override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  // Once a write failed, the job's later writes fail at once without sending.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  // Nothing is asked during a job when the driver turned job-time status requests off.
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }

private:
  bool m_bSendFailed = false;
};
