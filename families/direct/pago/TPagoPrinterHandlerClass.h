#pragma once
// The port handler of the Pago printers (language id 28). Told "STA ON\r\n", a Pago printer reports
// its state by itself in 19-byte records that begin with "STA ": a state letter and, for errors, an
// error number. The handler switches the reports on, takes the latest record the port delivers
// and turns it into the printer's status; records the core reads during a job are decoded too.

#include "TPortHandlerClass.h"

class TPagoPrinterHandlerClass : public TPortHandlerClass {
public:
  static constexpr DWORD RECORD_LENGTH = 19;

  TPagoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD ParseStatusBlock(LPBYTE pReply, DWORD cbReply, TPrinterStatus* pStatus) override;
  DWORD ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                     DWORD* pcbBuffer) override;
  DWORD HasUnsolicitedStatus() override { return 1; }
  DWORD IsUnsolicitedStatusOnly() override { return 1; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // A switch-on the job sent that no report followed goes out again with the next poll.
  bool AbandonExchanges() override;

  // Switches the reports on when due and reads until a whole record came (at most 250 ms); false
  // (last error 30) when none came.
  bool ReadStatusRecord(HANDLE hPort, char (&szRecord)[RECORD_LENGTH + 1]);
  // The latest record's status, or the last status when none came or it was malformed; with a
  // block, its low 16 bits become the first status number.
  DWORD DecodeStatus(LONG& nStatus, TPrinterStatus* pStatus);

private:
  void SwitchReportingOn();  // "STA ON\r\n"

  LONG m_nLastStatus = -1;
  BYTE m_bReportingRequest = 1;  // "STA ON" goes out with the next read
  DWORD m_dwReportingTick;       // when "STA ON" last went out
  bool m_bReportingUnconfirmed = false;  // no report came since "STA ON" last went out
};
