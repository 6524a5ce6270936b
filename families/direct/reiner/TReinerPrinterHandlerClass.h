#pragma once
// The port handler of the Reiner printers (language id 36). Their port takes function calls as
// text; the device-status call is answered with a binary record whose device status, second
// status and two levels go into the status block. No job text is set, and the job data is never
// refused: with the driver's job-record value set, the job waits until the device reports ready.

#include "TPortHandlerClass.h"

#include <vector>

class TReinerPrinterHandlerClass : public TPortHandlerClass {
public:
  TReinerPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // Sends the call and reads the reply into vecReply (4096 bytes); the number of bytes read, 0 on
  // failure (last error 30).
  DWORD ExchangeCommand(std::vector<BYTE>& vecReply, HANDLE hPort, const char* pszCall);
  // One device-status exchange with the job's call (bJobCall) or the query's call, decoded into
  // the status and, with a block, into the block; bReady becomes 1 when the device status is 100.
  // 1 when done (also on a port that cannot answer, status -10), 0 when the exchange failed.
  DWORD QueryDeviceStatus(LONG& nStatus, TPrinterStatus* pStatus, DWORD& dwReady, bool bJobCall);
};
