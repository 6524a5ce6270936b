#pragma once
// The port handler of the Anser ink-jet printers (language id 96). Besides the status machine it
// sends the job's frames one at a time, each only after the printer answered the one before, and
// fails the job with the printer's error texts when it refuses one.

#include "CAnserMachine.h"
#include "TPortHandlerClassMachine.h"

class TAnserPrinterHandlerClass : public TPortHandlerClassMachine<CAnserMachine> {
public:
  TAnserPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  void BeforeStartDocument() override;
  // The frame whose answer the job awaited goes with the job; the printing report stays.
  bool AbandonExchanges() override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  // One job frame: true with *pcbWritten 0 while the answer is awaited (the frame is offered again),
  // true with the whole length once it is answered, false when the job has failed.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }

private:
  enum EAnserJobState : DWORD { JOB_RUNS = 0, JOB_FAILED = 1, JOB_TOLERATES_ERROR = 2 };

  bool TakeAnswer(const std::string& strAnswer, bool bPrintingAnswer, DWORD cbFrame, DWORD* pcbWritten);

  std::unique_ptr<CPortCommunicator> m_pJobCommunicator;
  DWORD m_eAnserJobState = JOB_RUNS;
  BYTE m_bWaitAfterAck = 0;
  BYTE m_bPrintingReported = 0;
};
