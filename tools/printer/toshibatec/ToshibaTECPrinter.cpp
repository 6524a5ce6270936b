/*
 * Simulates a Toshiba TEC printer that answers each "{WS|}" CR LF with a status frame around a
 * two-character code the test sets.
 */
#include "ToshibaTECPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string STATUS_REQUEST = "{WS|}\r\n";

}  // namespace

void CToshibaTECPrinter::SetCode(int nCode) {
  // Keeps the last two decimal digits: 7 gives "07", 123 gives "23".
  const char szCode[] = {static_cast<char>('0' + nCode / 10 % 10), static_cast<char>('0' + nCode % 10), 0};
  SetCodeCharacters(szCode);
}

void CToshibaTECPrinter::SetCodeCharacters(const std::string& strCode) { SetLocked(m_strCode, strCode); }

int CToshibaTECPrinter::Requests() const { return RequestCount(STATUS_REQUEST); }

std::string CToshibaTECPrinter::StatusFrame(const std::string& strCode) {
  // With a two-character code the frame is 2 + 2 + 1 + 4 + 4 = 13 bytes; "07" gives SOH STX "071"
  // "0000" ETX EOT CR LF.
  return std::string{SOH, STX} + strCode + "1" + "0000" + std::string{ETX, EOT, '\r', '\n'};
}

CToshibaTECPrinter::TScan CToshibaTECPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CToshibaTECPrinter::Answer(std::string_view, const std::string&) { return StatusFrame(m_strCode); }
