#pragma once
// The port handler of the Intercom5 printers (language ids 70, 75, 76). Its status comes from
// CIntercom5Machine. During a job it reads the printer's reply to every job message the driver put
// into the print data, reports it as the job's status text, stops the job when the printer refused
// a message, and stops the printer's print group before new messages arrive and restarts it after.

#include "CIntercom5Machine.h"
#include "TPortHandlerClassMachine.h"

#include <string>

class TIntercom5PrinterHandlerClass : public TPortHandlerClassMachine<CIntercom5Machine> {
public:
  TIntercom5PrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD OnStartDocument() override;
  BOOL EndDocument() override;
  // The reply the job's last message still awaited at its end goes with the job.
  bool AbandonExchanges() override;
  DWORD IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult, DWORD* pdwHandled) override;
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }

  // What the printer's answer to a job message means: the job status text (empty when it says
  // nothing worth showing) and the outcome (0: the job stops; 1, 2: it goes on). The caller presets
  // the outcome to 2 and the text to empty. nLabel -1: the reply carried no label code.
  void FormatGeneralResponse(DWORD dwCommand, int nGeneral, int nLabel, std::wstring& strText, DWORD& dwOutcome);

private:
  // Print group states of a job.
  enum EPrintGroupState : DWORD { GROUP_NOT_CHECKED = 0, GROUP_RUNNING = 1, GROUP_STOPPED_BY_JOB = 2 };

  DWORD PrintGroupState(DWORD* pdwResult);
  DWORD ChangePrintGroup(BYTE byAction, DWORD& bPending, const wchar_t* pszFailure, DWORD* pdwResult);
  DWORD JobMessageReply(DWORD dwCommand, DWORD* pdwResult);
  // A reply that has not come yet: the command runs again at the scanner's next call. (A stopped
  // job never gets here: its commands are done at once.)
  static DWORD NotYet(DWORD* pdwResult);
  // A reply that did not come in time, or a failed write: the command has failed.
  static DWORD ReadFailed(DWORD* pdwResult);
  void StopJob();

  std::unique_ptr<CPortCommunicator> m_pJobCommunicator;
  DWORD m_bJobStopped = 0;
  DWORD m_ePrintGroupState = GROUP_NOT_CHECKED;
  DWORD m_bStopPending = 0;
  DWORD m_bStartPending = 0;
  BYTE m_byPrintGroup = 1;
};
