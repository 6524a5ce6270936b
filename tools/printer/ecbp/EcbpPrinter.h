#pragma once
// A simulated Markem-Imaje ECBP coder: it answers ENQ with ACK, each status request with ACK and
// its reply frame (alert list, current job, print count, cartridges), and every other frame (a job
// command) with a lone ACK. ACKs from the host are taken without answer.

#include "RequestScanningPrinter.h"

#include <vector>

class CEcbpPrinter : public CRequestScanningPrinter {
public:
  void SetAlerts(const std::vector<WORD>& vecAlerts);
  void SetJob(const std::string& strJob);
  std::vector<std::string> JobFrames() const;  // job command frames received, in order

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string ReplyTo(const std::string& strFrame);

  std::vector<WORD> m_vecAlerts;
  std::string m_strJob = "LOT-42";
  std::vector<std::string> m_vecJobFrames;
};
