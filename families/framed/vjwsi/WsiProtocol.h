#pragma once
// The Videojet WSI wire format. A frame is SOH, 1C 1C, two command letters, a direction byte, a
// two-digit data length L, STX, L data bytes, ETX and two trailer bytes: 12 + L bytes. Numbers are
// base-100 digits, one byte each, the digit plus 28 (0x1C); a byte below 28 wraps modulo 256, as
// the printer's own arithmetic does. Text travels as 5-byte cells, one per character.

#include "AsciiControl.h"

#include <windows.h>

#include <string>

constexpr BYTE WSI_DIGIT_ZERO = 0x1C;
constexpr BYTE WSI_DIRECTION_JOB = 0x11;
constexpr BYTE WSI_DIRECTION_REPLY = 0x12;
constexpr BYTE WSI_DIRECTION_REQUEST = 0x13;
constexpr size_t WSI_HEADER_SIZE = 9;   // up to and with STX
constexpr size_t WSI_FRAME_EXTRA = 12;  // header, ETX and trailer

// The digit a byte carries.
inline BYTE WsiDigit(BYTE byValue) { return static_cast<BYTE>(byValue - WSI_DIGIT_ZERO); }
// The byte at nAt, or 0 beyond the data: a missing byte counts as 0 (the digit 228).
inline BYTE WsiByte(const BYTE* pData, size_t nSize, size_t nAt) { return nAt < nSize ? pData[nAt] : 0; }
inline BYTE WsiByte(const std::string& strData, size_t nAt) {
  return WsiByte(reinterpret_cast<const BYTE*>(strData.data()), strData.size(), nAt);
}
// The two-digit data length at offsets 6 and 7 of a frame.
DWORD WsiDataLength(const BYTE* pData, size_t nSize);
// The five-digit number at nAt, most significant digit first, in 32-bit arithmetic.
DWORD WsiNumber(const std::string& strFrame, size_t nAt);

// Character cells to text: one character per started group of 5 bytes, its code the value of the
// cell's last two digits modulo 256.
std::string DecodeWsiCharCells(const BYTE* pCells, size_t nBytes);

// Reads a reply frame from its start: the header at construction, then bytes, digits, numbers and
// counted texts in order. A read at or past the end, or after any failure, yields 0 and leaves the
// reader exhausted.
class TWsiReplyReader {
public:
  enum EState : DWORD { GOOD = 0, EXHAUSTED = 1, BAD_HEADER = 2 };

  explicit TWsiReplyReader(const std::string& strFrame);

  BYTE ReadByte();
  void Skip(int nCount);
  BYTE ReadDigit() { return WsiDigit(ReadByte()); }
  DWORD ReadNumber();
  // A count byte (28 plus the length) and that many bytes.
  std::string ReadCountedText();

  DWORD State() const { return m_eState; }
  const std::string& Letters() const { return m_strLetters; }
  int Direction() const { return m_nDirection; }
  DWORD DataLength() const { return m_dwLength; }

private:
  std::string m_strFrame;
  int m_nPosition = 0;
  DWORD m_eState = GOOD;
  std::string m_strLetters;
  int m_nDirection = 0;
  DWORD m_dwLength = 0;
};
