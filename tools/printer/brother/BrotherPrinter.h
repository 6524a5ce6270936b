#pragma once
// A simulated Brother label printer: it answers each status request ESC 'i' 'S' with a 32-byte
// status block carrying the two error-information bytes that can be changed while a job runs.

#include "RequestScanningPrinter.h"

class CBrotherPrinter : public CRequestScanningPrinter {
public:
  void SetErrors(BYTE byError1, BYTE byError2);
  int Requests() const;

  // The block as the printer sends it.
  static std::string StatusBlock(BYTE byError1, BYTE byError2);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  BYTE m_abErrors[2] = {};
};
