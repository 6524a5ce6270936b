#pragma once
// A simulated MPCL label printer: it answers each ENQ with ENQ and its two status characters, and
// the command "{J,4}" with a line of job information. The characters can be changed, or the
// answers withheld (SetSilent), while a job runs.

#include "RequestScanningPrinter.h"

class CMPCLPrinter : public CRequestScanningPrinter {
public:
  void SetStatus(char chFirst, char chSecond);
  int StatusQueries() const;
  int FollowUps() const;  // "{J,4}" commands received

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strStatus = "@@";  // online, no bit set
};
