#include "DatamaxPrinter.h"

#include <algorithm>

const std::string CDatamaxPrinter::REQUEST_A = "\x01" "A\r\n";
const std::string CDatamaxPrinter::REQUEST_a = "\x01" "a";

CDatamaxPrinter::CDatamaxPrinter() : m_strFirst(8, 'N'), m_strSecond(8, 'N') {}

void CDatamaxPrinter::SetFlags(const std::string& strFirst, const std::string& strSecond) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strFirst = strFirst;
  m_strSecond = strSecond;
}

void CDatamaxPrinter::RaiseFlags(std::initializer_list<int> positions) {
  std::string strFirst(8, 'N'), strSecond(8, 'N');
  for (int nAt : positions) (nAt < 8 ? strFirst[nAt] : strSecond[nAt - 9]) = 'Y';
  SetFlags(strFirst, strSecond);
}

int CDatamaxPrinter::Requests(const std::string& strRequest) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return strRequest == REQUEST_A ? m_nRequestsA : m_nRequestsa;
}

void CDatamaxPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (;;) {
    const size_t nA = m_strPending.find(REQUEST_A), na = m_strPending.find(REQUEST_a);
    if (nA == std::string::npos && na == std::string::npos) break;
    const bool bA = nA < na;
    m_strPending.erase(0, (bA ? nA + REQUEST_A.size() : na + REQUEST_a.size()));
    ++(bA ? m_nRequestsA : m_nRequestsa);
    SendLocked(m_strFirst + ":" + m_strSecond + "\r");
  }
  // An SOH, SOH 'A' or SOH 'A' CR at the end may begin the next request.
  const size_t nSoh = m_strPending.rfind('\x01');
  if (nSoh == std::string::npos || m_strPending.size() - nSoh >= REQUEST_A.size())
    m_strPending.clear();
  else
    m_strPending.erase(0, nSoh);
}
