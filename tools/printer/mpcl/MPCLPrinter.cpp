#include "MPCLPrinter.h"

#include "AsciiControl.h"

#include <algorithm>

namespace {

const std::string FOLLOW_UP = "{J,4}";
const std::string FOLLOW_UP_ANSWER = "{J,4,00000,00000}\r\n";

}  // namespace

void CMPCLPrinter::SetStatus(char chFirst, char chSecond) { SetLocked(m_strStatus, std::string{chFirst, chSecond}); }

int CMPCLPrinter::StatusQueries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nStatusQueries;
}

int CMPCLPrinter::FollowUps() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nFollowUps;
}

void CMPCLPrinter::OnReceived(const std::string& strBytes) {
  for (char ch : strBytes) {
    if (ch == ENQ) {
      ++m_nStatusQueries;
      SendLocked(ENQ + m_strStatus);
    }
  }
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(FOLLOW_UP)) != std::string::npos;) {
    m_strPending.erase(0, nAt + FOLLOW_UP.size());
    ++m_nFollowUps;
    SendLocked(FOLLOW_UP_ANSWER);
  }
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), FOLLOW_UP.size() - 1));
}
