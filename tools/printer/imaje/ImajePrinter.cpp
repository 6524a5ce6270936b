#include "ImajePrinter.h"

#include <cstdlib>

void CImajePrinter::SetFlags(int nGroup, const std::string& strFlags) { SetLocked(m_mapFlags[nGroup], strFlags); }

void CImajePrinter::SetAckOnly(bool bAckOnly) { SetLocked(m_bAckOnly, bAckOnly); }

int CImajePrinter::Requests(int nGroup) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto entry = m_mapRequests.find(nGroup);
  return entry != m_mapRequests.end() ? entry->second : 0;
}

void CImajePrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find("!S")) != std::string::npos;) {
    const size_t nEnd = m_strPending.find("\r\n", nAt);
    if (nEnd == std::string::npos) {
      m_strPending.erase(0, nAt);  // the rest of the query comes with the next write
      return;
    }
    const int nGroup = atoi(m_strPending.substr(nAt + 2, nEnd - nAt - 2).c_str());
    m_strPending.erase(0, nEnd + 2);
    ++m_mapRequests[nGroup];
    if (m_bAckOnly) {
      SendLocked("\x06");
      continue;
    }
    auto flags = m_mapFlags.find(nGroup);
    SendLocked("S" + std::to_string(nGroup) + "=" + (flags != m_mapFlags.end() ? flags->second : "00000000") + "\r\n");
  }
  m_strPending.erase(0, m_strPending.size() > 1 ? m_strPending.size() - 1 : 0);  // a "!" may begin the next query
}
