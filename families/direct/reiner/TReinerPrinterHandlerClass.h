#pragma once
// The port handler of the Reiner printers (language id 36). Their port takes function calls as
// text; the device-status call is answered with a binary record whose device status, second
// status and two levels go into the status block. No job text is set, and the job data is never
// refused: with the driver's job-record value set, the job waits until the device reports ready.

#include "TDirectQueryHandlerClass.h"

#include <string>
#include <vector>

// One exchange per call: the call is written, the record read once a while later, and read again,
// up to the record's length, when that read brought nothing.
class TReinerPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TReinerPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // Mode 3 asks nothing; the result word waits for a ready device only with the job-record value.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  // Only language id 36 is asked; the status word is the device status.
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // One device-status exchange into the block, with the job's call in a job-time poll (pdwActivity
  // given, and never changed) and the query's call otherwise; the block's code is the status.
  // dwDone is 1 when the device is ready or the exchange failed (a failure holds nothing back).
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // Sends the call and reads the reply into vecReply (4096 bytes); the number of bytes read, 0 on
  // failure (last error 30).
  DWORD ExchangeCommand(std::vector<BYTE>& vecReply, const char* pszCall);
  // One device-status exchange with the job's call (bJobCall) or the query's call, decoded into
  // the status and, with a block, into the block; bReady becomes 1 when the device status is 100.
  // 1 when done (also on a port that cannot answer, status -10), 0 when the exchange failed.
  DWORD QueryDeviceStatus(LONG& nStatus, TPrinterStatus* pStatus, DWORD& dwReady, bool bJobCall);

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;

private:
  std::string m_strCall;  // the call of the exchange under way
};
