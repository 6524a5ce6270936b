#pragma once
// A simulated MPCL label printer: it answers each ENQ with ENQ and its two status characters, and
// the command "{J,4}" with a line of job information. The characters can be changed, the answers
// withheld (SetSilent), or the printer made to stop answering in the middle of a conversation,
// while a job runs.

#include "RequestScanningPrinter.h"

class CMPCLPrinter : public CRequestScanningPrinter {
public:
  void SetStatus(char chFirst, char chSecond);
  // The printer answers only the next nAnswers requests and then none, as one whose cable is
  // pulled between two requests; -1: it answers every request again.
  void AnswerOnly(int nAnswers);
  int StatusQueries() const;
  int FollowUps() const;  // "{J,4}" commands received

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strStatus = "@@";  // online, no bit set
  int m_nAnswersLeft = -1;          // -1: no limit
};
