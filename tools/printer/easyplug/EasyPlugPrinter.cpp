#include "EasyPlugPrinter.h"

#include <algorithm>
#include <cstdio>

namespace {

const std::string STATUS_REQUEST = "#!A1\r\n#!X0#G\r\n";

}  // namespace

void CEasyPlugPrinter::SetError(int nCode) { SetLocked(m_nError, nCode); }

int CEasyPlugPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

std::string CEasyPlugPrinter::StatusRecord(int nCode) {
  // 'S', the error field (four digits, 'A', a reserve byte, the error flag, a reserve byte), then
  // the record's other groups, each behind its letter.
  std::string strRecord = "S0000A000M000000F000000K00000000000000\r\n";
  char szCode[8];
  snprintf(szCode, sizeof(szCode), "%04d", nCode % 10000);
  strRecord.replace(1, 4, szCode);
  strRecord[7] = nCode != 0 ? '1' : '0';
  return strRecord;
}

void CEasyPlugPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_REQUEST.size());
    ++m_nRequests;
    SendLocked(StatusRecord(m_nError));
  }
  // The start of the next request may be cut by the end of this write.
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), STATUS_REQUEST.size() - 1));
}
