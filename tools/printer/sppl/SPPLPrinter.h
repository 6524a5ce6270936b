#pragma once
// A simulated SPPL overprinter: it answers each eight-byte query "~SPxxxx^" with
// "~SPGRES{xxxx:<value>}^" (the reply key repeats the query's letters, behind "SPG" or "SPL"), from
// values that can be changed, or withheld (SetSilent), while a job runs.

#include "RequestScanningPrinter.h"

#include <map>

class CSPPLPrinter : public CRequestScanningPrinter {
public:
  CSPPLPrinter();

  // The value of a query, by its six letters ("PPSTA" state, "GGRR" ribbon ... as "SPPSTA");
  // a query without a value is not answered.
  void SetValue(const std::string& strQuery, const std::string& strValue);
  int Requests(const std::string& strQuery) const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::map<std::string, std::string> m_mapValues;
};
