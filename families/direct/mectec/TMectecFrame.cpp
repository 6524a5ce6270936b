/*
 * Holds one Mectec frame as a string: Restart writes its head, AddLine appends LF-ended lines, and
 * Close replaces the last LF with the checksum of the bytes between the STX and that LF, followed
 * by CR.
 */
#include "TMectecFrame.h"

#include "AsciiControl.h"

std::string MectecChecksumHex(std::string_view bytes) {
  static const char DIGITS[] = "0123456789ABCDEF";
  unsigned nSum = 0;
  for (char ch : bytes) nSum += static_cast<unsigned char>(ch);
  nSum &= 0xFF;
  return {DIGITS[nSum >> 4], DIGITS[nSum & 0x0F]};
}

// Kinds outside 1 to 4 wrap by their low two bits: kind 5 gives 'A', kind 0 gives 'E'.
TMectecFrame::TMectecFrame(int nKind) : m_chLetter("ADBE"[(nKind - 1) & 3]) { Restart(); }

void TMectecFrame::Restart() {
  m_strBytes = {STX, '0', '0', m_chLetter};
  m_nLines = 0;
}

void TMectecFrame::AddLine(const std::string& strLine) {
  m_strBytes += strLine;
  m_strBytes += LF;
  ++m_nLines;
}

void TMectecFrame::Close() {
  const std::string strChecksum =
      MectecChecksumHex(std::string_view(m_strBytes).substr(1, m_strBytes.size() - 2));
  m_strBytes.pop_back();
  m_strBytes += strChecksum;
  m_strBytes += CR;
}
