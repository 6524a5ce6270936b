#include "DodoPrinter.h"

#include <algorithm>

namespace {

const std::string STATUS_REQUEST = "^HS\r\n";

}  // namespace

// A ready printer: communication settings, label length, formats in the buffer and so on, with
// every flag clear.
CDodoPrinter::CDodoPrinter()
    : m_avecLines{{"030", "0", "0", "1245", "000", "0", "0", "0", "000", "0", "0", "0"},
                  {"001", "0", "0", "0", "0", "2", "4", "0", "00000000", "1", "000"}} {}

void CDodoPrinter::SetField(int nLine, size_t nField, const std::string& strValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_avecLines[nLine].at(nField) = strValue;
}

int CDodoPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

std::string CDodoPrinter::Reply() const {
  std::string strReply;
  for (const auto& vecFields : m_avecLines) {
    strReply += '\x02';
    for (size_t i = 0; i < vecFields.size(); ++i) strReply += (i ? "," : "") + vecFields[i];
    strReply += "\x03\r\n";
  }
  return strReply + "\x02" "1234,0\x03\r\n";
}

void CDodoPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_REQUEST.size());
    ++m_nRequests;
    SendLocked(Reply());
  }
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), STATUS_REQUEST.size() - 1));
}
