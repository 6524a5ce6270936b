#pragma once
// A simulated Pago printer: once told "STA ON\r\n" it reports its state by itself, as a 19-byte
// record "STA ", the state letter, a blank, for the letter E a four-character error number, blanks
// and CR LF. It reports when reporting is switched on and whenever its state changes.

#include "SimulatedPrinter.h"

class CPagoPrinter : public CSimulatedPrinter {
public:
  // 'I', 'R', 'P' or 'E' (with an error number), or any other letter.
  void SetState(char chLetter, int nError = 0);
  int ReportingRequests() const;  // "STA ON" received

  static std::string Record(char chLetter, int nError = 0);

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  char m_chLetter = 'I';
  int m_nError = 0;
  bool m_bReporting = false;
  int m_nReportingRequests = 0;
  std::string m_strPending;  // the start of a command cut by the end of a write
};
