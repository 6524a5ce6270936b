/*
 * Recognises the one-byte ENQ status query and the "{J,4}" command. It answers them with the
 * status characters or a fixed job line until the answer budget runs out.
 */
#include "MPCLPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string STATUS_QUERY(1, ENQ);
const std::string FOLLOW_UP = "{J,4}";
const std::string FOLLOW_UP_ANSWER = "{J,4,00000,00000}\r\n";

}  // namespace

void CMPCLPrinter::SetStatus(char chFirst, char chSecond) { SetLocked(m_strStatus, std::string{chFirst, chSecond}); }

void CMPCLPrinter::AnswerOnly(int nAnswers) { SetLocked(m_nAnswersLeft, nAnswers); }

int CMPCLPrinter::StatusQueries() const { return RequestCount(STATUS_QUERY); }

int CMPCLPrinter::FollowUps() const { return RequestCount(FOLLOW_UP); }

CMPCLPrinter::TScan CMPCLPrinter::ScanRequest(std::string_view bytes) const {
  // The status query is the one byte ENQ, wherever it comes.
  if (bytes.front() == ENQ) return {EScan::Request, 1, STATUS_QUERY};
  return ScanFixed(bytes, FOLLOW_UP, FOLLOW_UP);
}

std::string CMPCLPrinter::Answer(std::string_view, const std::string& strKind) {
  // A budget of 0 gives an empty answer. A negative budget is never decremented, so -1 answers
  // without end.
  if (m_nAnswersLeft == 0) return {};
  if (m_nAnswersLeft > 0) --m_nAnswersLeft;
  return strKind == STATUS_QUERY ? ENQ + m_strStatus : FOLLOW_UP_ANSWER;
}
