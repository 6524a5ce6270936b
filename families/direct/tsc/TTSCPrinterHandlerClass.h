#pragma once
// The port handler of the TSC label printers (language ids 45 and 72). One poll sends the
// three-byte status query ESC '!' '?', reads the one status byte and turns its bits into the job
// text, the status block and the verdict for the running job: go on, wait, or abort.

#include "TDirectQueryHandlerClass.h"

// Whether a port can answer a status query: only ports whose name starts with "COM", "USB" or
// "LAN" (upper case). The TSC, Intermec and Weber Bluhm printers share this test.
bool IsComUsbLanPort(LPCWSTR pPortName);
// The port test of the Cab and Kortho printers: a "COM" port always answers; "USB", "LAN" and
// "LPT" ports answer too, except for the Cab APL printers (language id 11), which answer only on
// a serial port. Callers that know no language pass 0xFFFFFFFF.
bool IsComUsbLanLptPort(LPCWSTR pPortName, DWORD dwBiDirType);

class TTSCPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  // The status query takes one step per call, as the job-time polls do.
  TTSCPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
      : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {}

  DWORD OnStartDocument() override;
  DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD RetryFailedSend() override { return 0; }

  // One step of the status poll into the block; 1 while the reply is awaited, else 0. An error
  // sets *pdwActivity to ACTIVITY_PRINTER_ERROR; dwDone is 1 when the job may go on.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

protected:
  void StartExchange(CPortCommunicator& communicator) override;
  const wchar_t* WriteFailureText() override { return L"Error - Not Accessible."; }

private:
  // The status byte into the job text, the block and the verdict.
  void DecodeStatusByte(BYTE nStatus, TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone);
};
