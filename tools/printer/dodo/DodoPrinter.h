#pragma once
// A simulated Dodo label printer: it answers each host status command "^HS\r\n" with three lines,
// each STX, comma-separated fields, ETX, CR LF. The fields of the first two lines can be changed
// while a job runs; a flag field is "1" when set.

#include "RequestScanningPrinter.h"

#include <vector>

class CDodoPrinter : public CRequestScanningPrinter {
public:
  CDodoPrinter();
  // Line 0 or 1, field counted from 0.
  void SetField(int nLine, size_t nField, const std::string& strValue);
  int Requests() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::vector<std::string> m_avecLines[2];
};
