#pragma once
// A simulated SPPL overprinter: it answers each eight-byte query "~SPxxxx^" with
// "~SPGRES{xxxx:<value>}^" (the reply key repeats the query's letters, behind "SPG" or "SPL"), from
// values that can be changed, or withheld (SetSilent), while a job runs.

#include "SimulatedPrinter.h"

#include <map>

class CSPPLPrinter : public CSimulatedPrinter {
public:
  CSPPLPrinter();

  // The value of a query, by its six letters ("PPSTA" state, "GGRR" ribbon ... as "SPPSTA");
  // a query without a value is not answered.
  void SetValue(const std::string& strQuery, const std::string& strValue);
  int Requests(const std::string& strQuery) const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::map<std::string, std::string> m_mapValues;
  std::map<std::string, int> m_mapRequests;
  std::string m_strPending;  // the start of a query cut by the end of a write
};
