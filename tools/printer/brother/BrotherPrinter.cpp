#include "BrotherPrinter.h"

#include <algorithm>

namespace {

const std::string STATUS_REQUEST = "\x1Bi" "S";

}  // namespace

void CBrotherPrinter::SetErrors(BYTE byError1, BYTE byError2) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_abErrors[0] = byError1;
  m_abErrors[1] = byError2;
}

int CBrotherPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRequests;
}

std::string CBrotherPrinter::StatusBlock(BYTE byError1, BYTE byError2) {
  std::string strBlock(32, '\0');
  strBlock[0] = '\x80';
  strBlock[1] = ' ';  // the block's size
  strBlock[2] = 'B';
  strBlock[3] = '0';
  strBlock[4] = 'J';
  strBlock[5] = '0';
  strBlock[8] = static_cast<char>(byError1);
  strBlock[9] = static_cast<char>(byError2);
  return strBlock;
}

void CBrotherPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nAt; (nAt = m_strPending.find(STATUS_REQUEST)) != std::string::npos;) {
    m_strPending.erase(0, nAt + STATUS_REQUEST.size());
    ++m_nRequests;
    SendLocked(StatusBlock(m_abErrors[0], m_abErrors[1]));
  }
  // An ESC or ESC 'i' at the end may begin the next request.
  m_strPending.erase(0, m_strPending.size() - std::min<size_t>(m_strPending.size(), STATUS_REQUEST.size() - 1));
}
