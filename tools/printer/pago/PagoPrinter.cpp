/*
 * Switches on unsolicited state reporting when "STA ON" arrives, then pushes a fresh record on
 * every later SetState.
 */
#include "PagoPrinter.h"

#include <cstdio>

namespace {

const std::string REPORTING_ON = "STA ON\r\n";

}  // namespace

std::string CPagoPrinter::Record(char chLetter, int nError) {
  char szRecord[32];
  snprintf(szRecord, sizeof(szRecord), "STA %c %04d", chLetter, nError);
  std::string strRecord = szRecord;
  // Example: ('E', 42) gives "STA E 0042", ten characters, which are padded with blanks to 17 and
  // followed by CR LF for 19 bytes. The number is printed for every letter.
  strRecord.resize(17, ' ');
  return strRecord + "\r\n";
}

void CPagoPrinter::SetState(char chLetter, int nError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chLetter = chLetter;
  m_nError = nError;
  if (m_bReporting) SendLocked(Record(m_chLetter, m_nError));
}

int CPagoPrinter::ReportingRequests() const { return RequestCount(REPORTING_ON); }

CPagoPrinter::TScan CPagoPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, REPORTING_ON, REPORTING_ON);
}

std::string CPagoPrinter::Answer(std::string_view, const std::string&) {
  m_bReporting = true;
  return Record(m_chLetter, m_nError);
}
