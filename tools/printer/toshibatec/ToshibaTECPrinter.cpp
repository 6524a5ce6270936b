#include "ToshibaTECPrinter.h"

#include <algorithm>

namespace {

const std::string STATUS_REQUEST = "{WS|}\r\n";

}  // namespace

void CToshibaTECPrinter::SetCode(int nCode) {
  const char szCode[] = {static_cast<char>('0' + nCode / 10 % 10), static_cast<char>('0' + nCode % 10), 0};
  SetCodeCharacters(szCode);
}

void CToshibaTECPrinter::SetCodeCharacters(const std::string& strCode) { SetLocked(m_strCode, strCode); }

int CToshibaTECPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

std::string CToshibaTECPrinter::StatusFrame(const std::string& strCode) {
  return "\x01\x02" + strCode + "1" + "0000" + "\x03\x04\r\n";
}

void CToshibaTECPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_REQUEST.size());
    ++m_nRequests;
    SendLocked(StatusFrame(m_strCode));
  }
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), STATUS_REQUEST.size() - 1));
}
