#pragma once
// A simulated SLCS label printer: it answers "^cp" with its 16-bit status word, "^PI2" with its
// firmware and "^PI3,0,1" with its total print length. Every answer can be changed, or withheld,
// while a job runs.

#include "RequestScanningPrinter.h"

class CSLCSPrinter : public CRequestScanningPrinter {
public:
  CSLCSPrinter() { SetStatusWord(0); }

  void SetStatusWord(WORD wWord);
  void SetFirmware(const std::string& strFirmware);
  void SetTotalPrintLength(const std::string& strLength);
  int StatusRequests() const;  // "^cp" requests received

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strStatus;
  std::string m_strFirmware = "V1.23\r\n";
  std::string m_strLength = "1234.5\r\n";
};
