/*
 * Simulates a TSC printer that answers each ESC "!?" query with one status byte the test sets.
 */
#include "TSCPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string STATUS_QUERY = {ESC, '!', '?'};

}  // namespace

void CTSCPrinter::SetStatusByte(BYTE nStatus) { SetLocked(m_nStatus, nStatus); }

int CTSCPrinter::Queries() const { return RequestCount(STATUS_QUERY); }

CTSCPrinter::TScan CTSCPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_QUERY, STATUS_QUERY);
}

std::string CTSCPrinter::Answer(std::string_view, const std::string&) {
  // Even status 0 is sent, as one NUL byte.
  return std::string(1, static_cast<char>(m_nStatus));
}
