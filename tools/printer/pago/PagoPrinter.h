#pragma once
// A simulated Pago printer: once told "STA ON\r\n" it reports its state by itself, as a 19-byte
// record "STA ", the state letter, a blank, for the letter E a four-character error number, blanks
// and CR LF. It reports when reporting is switched on and whenever its state changes.

#include "RequestScanningPrinter.h"

class CPagoPrinter : public CRequestScanningPrinter {
public:
  // 'I', 'R', 'P' or 'E' (with an error number), or any other letter.
  void SetState(char chLetter, int nError = 0);
  int ReportingRequests() const;  // "STA ON" received

  static std::string Record(char chLetter, int nError = 0);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  // "STA ON" switches reporting on and is answered with the current record.
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  char m_chLetter = 'I';
  int m_nError = 0;
  bool m_bReporting = false;
};
