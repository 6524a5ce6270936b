#include "TSCPrinter.h"

#include <algorithm>

namespace {

const std::string STATUS_QUERY = "\x1B!?";

}  // namespace

void CTSCPrinter::SetStatusByte(BYTE nStatus) { SetLocked(m_nStatus, nStatus); }

int CTSCPrinter::Queries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nQueries;
}

void CTSCPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_QUERY)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_QUERY.size());
    ++m_nQueries;
    SendLocked(std::string(1, static_cast<char>(m_nStatus)));
  }
  // An ESC or ESC '!' at the end may begin the next query.
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), STATUS_QUERY.size() - 1));
}
