#include "SLCSPrinter.h"

void CSLCSPrinter::SetStatusWord(WORD wWord) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strStatus = {static_cast<char>(wWord >> 8), static_cast<char>(wWord & 0xFF)};
}

void CSLCSPrinter::SetFirmware(const std::string& strFirmware) { SetLocked(m_strFirmware, strFirmware); }

void CSLCSPrinter::SetTotalPrintLength(const std::string& strLength) { SetLocked(m_strLength, strLength); }

int CSLCSPrinter::StatusRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nStatusRequests;
}

void CSLCSPrinter::OnReceived(const std::string& strBytes) {
  m_strRequests += strBytes;
  // Requests are lines; print data in between is no request and is passed over.
  for (size_t nEnd; (nEnd = m_strRequests.find("\r\n")) != std::string::npos; m_strRequests.erase(0, nEnd + 2)) {
    const std::string strLine = m_strRequests.substr(0, nEnd);
    const std::string* pAnswer = nullptr;
    if (strLine.size() >= 3 && strLine.compare(strLine.size() - 3, 3, "^cp") == 0) {
      ++m_nStatusRequests;
      pAnswer = &m_strStatus;
    } else if (strLine.size() >= 8 && strLine.compare(strLine.size() - 8, 8, "^PI3,0,1") == 0) {
      pAnswer = &m_strLength;
    } else if (strLine.size() >= 4 && strLine.compare(strLine.size() - 4, 4, "^PI2") == 0) {
      pAnswer = &m_strFirmware;
    }
    if (pAnswer) SendLocked(*pAnswer);
  }
}
