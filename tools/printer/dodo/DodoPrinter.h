#pragma once
// A simulated Dodo label printer: it answers each host status command "^HS\r\n" with three lines,
// each STX, comma-separated fields, ETX, CR LF. The fields of the first two lines can be changed
// while a job runs; a flag field is "1" when set.

#include "SimulatedPrinter.h"

#include <vector>

class CDodoPrinter : public CSimulatedPrinter {
public:
  CDodoPrinter();
  // Line 0 or 1, field counted from 0.
  void SetField(int nLine, size_t nField, const std::string& strValue);
  int Requests() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string Reply() const;

  std::vector<std::string> m_avecLines[2];
  int m_nRequests = 0;
  std::string m_strPending;  // the start of a request cut by the end of a write
};
