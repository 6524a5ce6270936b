#pragma once
// A simulated MPCL label printer: it answers each ENQ with ENQ and its two status characters, and
// the command "{J,4}" with a line of job information. The characters can be changed, or the
// answers withheld (SetSilent), while a job runs.

#include "SimulatedPrinter.h"

class CMPCLPrinter : public CSimulatedPrinter {
public:
  void SetStatus(char chFirst, char chSecond);
  int StatusQueries() const;
  int FollowUps() const;  // "{J,4}" commands received

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string m_strStatus = "@@";  // online, no bit set
  int m_nStatusQueries = 0;
  int m_nFollowUps = 0;
  std::string m_strPending;  // the start of a "{J,4}" cut by the end of a write
};
