#include "EasyPlugPrinter.h"

#include <cstdio>

namespace {

const std::string STATUS_REQUEST = "#!A1\r\n#!X0#G\r\n";

}  // namespace

void CEasyPlugPrinter::SetError(int nCode) { SetLocked(m_nError, nCode); }

int CEasyPlugPrinter::Requests() const { return RequestCount(STATUS_REQUEST); }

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

CEasyPlugPrinter::TScan CEasyPlugPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CEasyPlugPrinter::Answer(std::string_view, const std::string&) { return StatusRecord(m_nError); }
