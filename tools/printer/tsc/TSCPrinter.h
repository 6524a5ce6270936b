#pragma once
// A simulated TSC label printer: it answers each status query ESC '!' '?' with its one status
// byte, which can be changed, or withheld (SetSilent), while a job runs.

#include "SimulatedPrinter.h"

class CTSCPrinter : public CSimulatedPrinter {
public:
  void SetStatusByte(BYTE nStatus);
  int Queries() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  BYTE m_nStatus = 0;
  int m_nQueries = 0;
  std::string m_strPending;  // the start of a query cut by the end of a write
};
