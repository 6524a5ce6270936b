#include "CabPrinter.h"

const std::string CCabPrinter::STATUS_REQUEST = "\x1Bs\r\n";
const std::string CCabPrinter::FLAGS_REQUEST = "\x1Bz\r\n";

void CCabPrinter::SetStatus(std::deque<std::string> dqStatus) { SetLocked(m_dqStatus, std::move(dqStatus)); }

void CCabPrinter::SetFlags(const std::string& strFlags) { SetLocked(m_strFlags, strFlags); }

int CCabPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

void CCabPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_REQUEST.size());
    ++m_nRequests;
    std::string strLine = m_dqStatus.front();
    if (m_dqStatus.size() > 1) m_dqStatus.pop_front();
    if (m_strPending.compare(0, FLAGS_REQUEST.size(), FLAGS_REQUEST) == 0) {
      m_strPending.erase(0, FLAGS_REQUEST.size());
      strLine += m_strFlags;
    }
    SendLocked(strLine + "\r");
  }
  // Keep what may be the start of the next request.
  if (m_strPending.size() > STATUS_REQUEST.size()) m_strPending.erase(0, m_strPending.size() - STATUS_REQUEST.size() + 1);
}
