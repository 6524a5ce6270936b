#pragma once
// A simulated Valentin label printer: SOH "SE" ETB is answered with SOH "#", its state text
// ("Idle", "Stopped", "Printing", "Error " and a number) and ETB.

#include "RequestScanningPrinter.h"

class CValentinPrinter : public CRequestScanningPrinter {
public:
  void SetState(const std::string& strState);
  int Queries() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strState = "Idle";
};
