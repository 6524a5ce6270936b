#pragma once
// A simulated TSC label printer: it answers each status query ESC '!' '?' with its one status
// byte, which can be changed, or withheld (SetSilent), while a job runs.

#include "RequestScanningPrinter.h"

class CTSCPrinter : public CRequestScanningPrinter {
public:
  void SetStatusByte(BYTE nStatus);
  int Queries() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  BYTE m_nStatus = 0;
};
