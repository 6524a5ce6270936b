#include "PagoPrinter.h"

#include <algorithm>
#include <cstdio>

namespace {

const std::string REPORTING_ON = "STA ON\r\n";

}  // namespace

std::string CPagoPrinter::Record(char chLetter, int nError) {
  char szRecord[32];
  snprintf(szRecord, sizeof(szRecord), "STA %c %04d", chLetter, nError);
  std::string strRecord = szRecord;
  strRecord.resize(17, ' ');
  return strRecord + "\r\n";
}

void CPagoPrinter::SetState(char chLetter, int nError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chLetter = chLetter;
  m_nError = nError;
  if (m_bReporting) SendLocked(Record(m_chLetter, m_nError));
}

int CPagoPrinter::ReportingRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nReportingRequests;
}

void CPagoPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(REPORTING_ON)) != std::string::npos;) {
    m_strPending.erase(0, nAt + REPORTING_ON.size());
    ++m_nReportingRequests;
    m_bReporting = true;
    SendLocked(Record(m_chLetter, m_nError));
  }
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), REPORTING_ON.size() - 1));
}
