/*
 * Decodes WSI numbers and character cells and reads reply frames field by field. Every byte read
 * goes through WsiByte or a bounds check, so an offset past the end reads 0. TWsiReplyReader walks
 * a frame once, from the start: it checks the header at construction, and later reads yield 0 once
 * the reader leaves GOOD.
 */
#include "WsiProtocol.h"

namespace {

constexpr DWORD DIGIT_BASE = 100;
constexpr size_t CELL_SIZE = 5;
constexpr int NUMBER_DIGITS = 5;

}  // namespace

DWORD WsiDataLength(const BYTE* pData, size_t nSize) {
  // Bytes 0x1C and 0x2B give 0 * 100 + 15 = 15.
  return WsiDigit(WsiByte(pData, nSize, 6)) * DIGIT_BASE + WsiDigit(WsiByte(pData, nSize, 7));
}

DWORD WsiNumber(const std::string& strFrame, size_t nAt) {
  DWORD dwValue = 0;
  // Digits 0, 0, 0, 1, 2 give 102. Larger values wrap modulo 2^32.
  for (int i = 0; i < NUMBER_DIGITS; ++i) dwValue = dwValue * DIGIT_BASE + WsiDigit(WsiByte(strFrame, nAt + i));
  return dwValue;
}

std::string DecodeWsiCharCells(const BYTE* pCells, size_t nBytes) {
  std::string strText;
  // Each cell's character comes from its digits at offsets 3 and 4; missing bytes in a final
  // partial cell read as 0.
  for (size_t i = 0; i < nBytes; i += CELL_SIZE) {
    const DWORD dwCode =
        WsiDigit(WsiByte(pCells, nBytes, i + 3)) * DIGIT_BASE + WsiDigit(WsiByte(pCells, nBytes, i + 4));
    strText += static_cast<char>(dwCode & 0xFF);
  }
  return strText;
}

TWsiReplyReader::TWsiReplyReader(const std::string& strFrame) : m_strFrame(strFrame) {
  // All nine header bytes are read even after a mismatch, so the letters, direction and length are
  // filled in even when the header is bad.
  bool bHeader = ReadByte() == SOH;
  bHeader = ReadByte() == WSI_DIGIT_ZERO && bHeader;
  bHeader = ReadByte() == WSI_DIGIT_ZERO && bHeader;
  m_strLetters += static_cast<char>(ReadByte());
  m_strLetters += static_cast<char>(ReadByte());
  m_nDirection = static_cast<signed char>(ReadByte());
  m_dwLength = ReadDigit() * DIGIT_BASE;
  m_dwLength += ReadDigit();
  bHeader = ReadByte() == STX && bHeader;
  // A frame shorter than nine bytes leaves the reader exhausted, and that is reported as
  // BAD_HEADER too.
  if (!bHeader || m_eState != GOOD) m_eState = BAD_HEADER;
}

BYTE TWsiReplyReader::ReadByte() {
  // Once the state is not GOOD, every read returns 0 and the state becomes EXHAUSTED, so a
  // BAD_HEADER reader turns EXHAUSTED on its first read.
  if (m_eState != GOOD || m_nPosition >= static_cast<int>(m_strFrame.size())) {
    m_eState = EXHAUSTED;
    return 0;
  }
  return static_cast<BYTE>(m_strFrame[m_nPosition++]);
}

void TWsiReplyReader::Skip(int nCount) {
  for (int i = 0; i < nCount; ++i) ReadByte();
}

DWORD TWsiReplyReader::ReadNumber() {
  DWORD dwValue = 0;
  for (int i = 0; i < NUMBER_DIGITS; ++i) dwValue = dwValue * DIGIT_BASE + ReadDigit();
  return dwValue;
}

std::string TWsiReplyReader::ReadCountedText() {
  // A count byte of 0x1F gives 3, and three bytes follow.
  const BYTE byCount = ReadDigit();
  std::string strText;
  for (BYTE i = 0; i < byCount; ++i) strText += static_cast<char>(ReadByte());
  return strText;
}
