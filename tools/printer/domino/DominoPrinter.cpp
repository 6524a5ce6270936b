/*
 * Simulates a coder with three one-request kinds, found by ScanRequest and answered by Answer,
 * sharing a counter that SetCounter sets and each quantity answer records and then increments.
 */
#include "DominoPrinter.h"

void CDominoPrinter::SetInkStatus(const std::string& strStatus) { SetLocked(m_strInkStatus, strStatus); }

void CDominoPrinter::SetCounter(WORD wCounter) { SetLocked(m_wCounter, wCounter); }

std::vector<WORD> CDominoPrinter::CounterAnswers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecCounterAnswers;
}

CDominoPrinter::TScan CDominoPrinter::ScanRequest(std::string_view bytes) const {
  if (bytes[0] == '\x0E') return {EScan::Request, 1, STATUS};
  if (bytes[0] == '\x15') return {EScan::Request, 1, QUANTITY};
  // The explicit length keeps the two NUL bytes in the pattern.
  return ScanFixed(bytes, std::string_view("\x11\x00\x00", 3), CLEAR);
}

std::string CDominoPrinter::Answer(std::string_view, const std::string& strKind) {
  if (strKind == STATUS) return "Ink status : " + m_strInkStatus + "\r\n";
  if (strKind == CLEAR) {
    m_wCounter = 0;
    return {};
  }
  m_vecCounterAnswers.push_back(m_wCounter);
  // Low byte first: 0x0102 is sent as 02 01.
  const std::string strAnswer = {static_cast<char>(m_wCounter & 0xFF), static_cast<char>(m_wCounter >> 8)};
  ++m_wCounter;
  return strAnswer;
}
