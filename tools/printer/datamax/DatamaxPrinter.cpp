/*
 * Answers both fixed flag requests with the same reply: the first group, a colon, the second group
 * and CR. ScanFixedAny recognises either request, and SetFlags replaces both groups under one
 * lock.
 */
#include "DatamaxPrinter.h"

#include "AsciiControl.h"

const std::string CDatamaxPrinter::REQUEST_A = {SOH, 'A', '\r', '\n'};
const std::string CDatamaxPrinter::REQUEST_a = {SOH, 'a'};

// Both groups start as eight 'N' flags.
CDatamaxPrinter::CDatamaxPrinter() : m_strFirst(8, 'N'), m_strSecond(8, 'N') {}

void CDatamaxPrinter::SetFlags(const std::string& strFirst, const std::string& strSecond) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strFirst = strFirst;
  m_strSecond = strSecond;
}

void CDatamaxPrinter::RaiseFlags(std::initializer_list<int> positions) {
  std::string strFirst(8, 'N'), strSecond(8, 'N');
  // Reply positions from 9 on map to the second group at nAt-9, because position 8 is the colon;
  // for example, position 10 raises the second group's index 1.
  for (int nAt : positions) (nAt < 8 ? strFirst[nAt] : strSecond[nAt - 9]) = 'Y';
  SetFlags(strFirst, strSecond);
}

int CDatamaxPrinter::Requests(const std::string& strRequest) const { return RequestCount(strRequest); }

CDatamaxPrinter::TScan CDatamaxPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixedAny(bytes, {REQUEST_A, REQUEST_a});
}

std::string CDatamaxPrinter::Answer(std::string_view, const std::string&) {
  return m_strFirst + ":" + m_strSecond + "\r";
}
