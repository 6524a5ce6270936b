#pragma once
// The port handler of the Ultimate laser markers (language id 74). The marker speaks text lines
// that end in ";" CR LF and answers each with ACK or NAK. A poll asks "GetStatus;" (a full status
// query also the job, version, emission source and three counters), and the job goes to the marker
// line by line, each line's answer awaited; a refused line fails the job with the marker's reason.

#include "CutCommand.h"
#include "PortCommunicator.h"
#include "StatusResult.h"
#include "TPortHandlerClass.h"

#include <memory>
#include <string>

class TUltimatePrinterHandlerClass : public TPortHandlerClassContainer {
public:
  TUltimatePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TUltimatePrinterHandlerClass() override;

  // A line the last buffer cut off goes out as it is, no answer awaited.
  BOOL EndDocument() override;
  // The status the job's end asked for is not awaited into the next job: the next poll asks afresh.
  bool AbandonExchanges() override;
  DWORD IsFamilyOptionSet() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) override;
  DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) override;

  // One poll into the block (or none) and the result: 1 to go on, 0 to stop. pdwResult (or none)
  // is 1 once a reply let the job go on. bExtended asks the six further queries after a good status,
  // each while the one before answered; the block keeps the status whatever they bring.
  DWORD Poll(TPrinterStatus* pStatus, DWORD* pdwResult, bool bExtended, TStatusResult& result);
  // A status frame (number, ";", text) into the block and the result; true: the marker may go on.
  static bool ParseStatus(const std::string& strFrame, TPrinterStatus* pStatus, TStatusResult& result);
  // The position one past the first line end (";" CR LF, the ";" not escaped by a backslash) at or
  // after nFrom, or npos.
  static size_t FindLineEnd(const std::string& strData, size_t nFrom);

private:
  CPortCommunicator& Communicator();
  bool IsExchangeUnderWay() const;
  // One extended query; true when it was answered and its value added.
  bool QueryValue(const char* pszCommand, EParameterID eParameter, bool bTwoFields, DWORD* pdwResult,
                  TStatusResult& result);
  // The job text and state of a poll whose exchange failed or is still awaited.
  void ReportExchangeStep(DWORD dwStep, DWORD* pdwResult, TStatusResult& result);

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  CCutCommand m_cutLine;
};
