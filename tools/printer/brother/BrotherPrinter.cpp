/*
 * Answers each status request in the received bytes with a status block carrying the current pair
 * of error bytes.
 */
#include "BrotherPrinter.h"

#include "AsciiControl.h"

namespace {

const std::string STATUS_REQUEST = {ESC, 'i', 'S'};

}  // namespace

void CBrotherPrinter::SetErrors(BYTE byError1, BYTE byError2) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_abErrors[0] = byError1;
  m_abErrors[1] = byError2;
}

// The tally is keyed by the request bytes themselves, because ScanRequest passes them as the kind.
int CBrotherPrinter::Requests() const { return RequestCount(STATUS_REQUEST); }

std::string CBrotherPrinter::StatusBlock(BYTE byError1, BYTE byError2) {
  std::string strBlock(32, '\0');
  strBlock[0] = '\x80';
  strBlock[1] = ' ';  // the block's size
  strBlock[2] = 'B';
  strBlock[3] = '0';
  strBlock[4] = 'J';
  strBlock[5] = '0';
  // Only bytes 8 and 9 vary; the rest of the block is fixed or zero.
  strBlock[8] = static_cast<char>(byError1);
  strBlock[9] = static_cast<char>(byError2);
  return strBlock;
}

CBrotherPrinter::TScan CBrotherPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CBrotherPrinter::Answer(std::string_view, const std::string&) {
  return StatusBlock(m_abErrors[0], m_abErrors[1]);
}
