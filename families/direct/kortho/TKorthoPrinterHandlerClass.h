#pragma once
// The port handler of the Kortho printers (language id 27). They have no status query; each job is
// a batch: at the driver's markers the handler sends the batch start and batch complete commands
// and waits for the printer's acknowledgement and for its report that the print is complete.

#include "TPortHandlerClass.h"

class TKorthoPrinterHandlerClass : public TPortHandlerClass {
public:
  static constexpr DWORD WAIT_MS = 5000;
  static constexpr DWORD WAIT_BUFFER_SIZE = 4096;

  TKorthoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // Nothing is asked during the job.
  DWORD RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE, DWORD*) override { return 1; }
  // The batch exchange; whatever the printer answered, the job data go on.
  DWORD HandleDriverCommand(DWORD dwFunction, DWORD dwParameter) override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD GetStatusFromPrinter(DWORD*, TPrinterStatus*, DWORD, DWORD) override { return 1; }

  // Reads the port until the text has come, within WAIT_MS and a buffer of WAIT_BUFFER_SIZE bytes.
  bool WaitForText(const char* pszText);
};
