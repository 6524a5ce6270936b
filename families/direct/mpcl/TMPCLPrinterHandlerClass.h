#pragma once
// The port handler of the MPCL label printers (language id 64). A poll sends ENQ and reads two
// status characters whose bits name the printer's state; an error stops the job data, and after an
// "Online data error" the printer is sent "{J,4}" and its answer awaited.

#include "TDirectQueryHandlerClass.h"

// Status queries repeat the step until the printer answered or the exchange failed.
class TMPCLPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TMPCLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TMPCLPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  // A "{J,4}" still awaited goes with the job: the next job and query start with ENQ.
  bool AbandonExchanges() override;

  // One step of the poll: 1 to be called again, 0 when finished or failed. dwDone becomes 1 once
  // the status was read and shows no error.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  // The two status characters into the status numbers, the status code and the job text; true
  // when no error bit is set.
  bool DecodeStatus(BYTE nFirst, BYTE nSecond, TPrinterStatus* pStatus);

protected:
  CPortReader* CreatePortReader() override;
  // The status query, or "{J,4}" while the follow-up is under way.
  void StartExchange(CPortCommunicator& communicator) override;
  const wchar_t* WriteFailureText() override { return L"Error - Not Accessible."; }
  bool IsQueryAnswered(DWORD dwPoll, DWORD dwDone, const TPrinterStatus& status) override;

private:
  bool m_bFollowUp = false;  // the "{J,4}" exchange is under way
};
