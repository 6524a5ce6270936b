#pragma once
// The port handler of the MPCL label printers (language id 64). A poll sends ENQ and reads two
// status characters whose bits name the printer's state; an error stops the job data, and after an
// "Online data error" the printer is sent "{J,4}" and its answer awaited.

#include "PortCommunicator.h"
#include "TPortHandlerClass.h"

#include <memory>

class TMPCLPrinterHandlerClass : public TPortHandlerClass {
public:
  TMPCLPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TMPCLPrinterHandlerClass() override;

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD GetMaxPacketSize(DWORD* pdwSize) override;
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;

  // One step of the poll: 1 to be called again, 0 when finished or failed. dwDone becomes 1 once
  // the status was read and shows no error.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD& dwDone);
  // The two status characters into the status numbers, the status code and the job text; true
  // when no error bit is set.
  bool DecodeStatus(BYTE nFirst, BYTE nSecond, TPrinterStatus* pStatus);

private:
  CPortCommunicator& Communicator();
  // Queues a request and arms the reader, unless an exchange is under way.
  void StartExchange(const char* pRequest, DWORD cbRequest, int nExpectedState, int nTimeout);

  std::unique_ptr<CPortCommunicator> m_pPortCommunicator;
  bool m_bFollowUp = false;  // the "{J,4}" exchange is under way
};
