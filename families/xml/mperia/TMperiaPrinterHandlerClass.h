#pragma once
// The port handler of Mperia ink-jet controllers (language ids 55, 88, 89 and 90). The driver's job
// is itself a series of XML requests; after each one the controller's reply says whether it took
// the message and selected it. A rejected message fails the job and drops the rest of its data.

#include "CMperiaMachine.h"
#include "TPortHandlerClassMachine.h"

class TMperiaPrinterHandlerClass : public TPortHandlerClassMachine<CMperiaMachine> {
public:
  TMperiaPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  void BeforeStartDocument() override;
  // A message check still awaited goes with the job, as every exchange does, and so does a
  // rejection.
  bool AbandonExchanges() override;
  // Ends the job's document on the lower port monitor and opens one named "jobName" for the same
  // job; the controller takes the rest of the job as a new message.
  DWORD OnStatusStepDone() override;
  // The controller answers on every kind of port.
  DWORD IsBiDirPort(LPCWSTR, DWORD) override { return 1; }
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  // The settings marker goes to the core (settings and a job-time poll); the other driver markers
  // are swallowed; the end of a request runs the message check.
  DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult, DWORD* pdwHandled) override;
  // After a rejected message every byte counts as written and none is sent.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) override;
  // The job-time poll names the installation of the driver's settings record (looked up again
  // when the record names none).
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }

private:
  // The check after a request of the job: 1 with result 1 goes on, 1 with result 0 waits for the
  // reply, 0 fails the write.
  DWORD CheckMessage(DWORD* pdwResult);
  void Reject(const wchar_t* pszReason);
  void DropExchange();

  bool m_bMessageFailed = false;
};
