#pragma once
// A simulated EasyPlug label printer: it answers each status request "#!A1 #!X0#G" with a
// 40-byte status record carrying an error code that can be changed while a job runs.

#include "RequestScanningPrinter.h"

class CEasyPlugPrinter : public CRequestScanningPrinter {
public:
  void SetError(int nCode);  // 0: no error
  int Requests() const;

  // The record as the printer sends it.
  static std::string StatusRecord(int nCode);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  int m_nError = 0;
};
