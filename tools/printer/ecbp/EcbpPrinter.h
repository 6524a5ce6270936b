#pragma once
// A simulated Markem-Imaje ECBP coder: it answers ENQ with ACK, each status request with ACK and
// its reply frame (alert list, current job, print count, cartridges), and every other frame (a job
// command) with a lone ACK. ACKs from the host are taken without answer.

#include "SimulatedPrinter.h"

#include <vector>

class CEcbpPrinter : public CSimulatedPrinter {
public:
  void SetAlerts(const std::vector<WORD>& vecAlerts);
  void SetJob(const std::string& strJob);
  std::vector<std::string> JobFrames() const;  // job command frames received, in order

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string Answer(const std::string& strFrame);

  std::string m_strPending;
  std::vector<WORD> m_vecAlerts;
  std::string m_strJob = "LOT-42";
  std::vector<std::string> m_vecJobFrames;
};
