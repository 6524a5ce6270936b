#pragma once
// A simulated Datamax label printer: it answers the flag requests SOH 'A' CR LF and SOH 'a' with
// its two groups of 'N'/'Y' flags, joined by a colon and closed by a carriage return. The groups
// can be changed while a job runs.

#include "RequestScanningPrinter.h"

class CDatamaxPrinter : public CRequestScanningPrinter {
public:
  CDatamaxPrinter();
  // The flags as the printer sends them; a first group may have seven flags.
  void SetFlags(const std::string& strFirst, const std::string& strSecond);
  // The flags of the reply's positions: the first group of eight, a colon at 8, the second from 9.
  void RaiseFlags(std::initializer_list<int> positions);
  int Requests(const std::string& strRequest) const;

  static const std::string REQUEST_A;  // language 14
  static const std::string REQUEST_a;  // language 19

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strFirst, m_strSecond;
};
