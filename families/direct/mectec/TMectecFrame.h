#pragma once
// A Mectec message frame: STX, "00" and the frame's letter, then lines each ended by LF. Closing
// it writes the checksum text over everything after the STX in place of the last LF and ends it
// with CR.

#include <windows.h>

#include <string>
#include <string_view>

// The sum of the bytes modulo 256 as two upper-case hexadecimal digits, high digit first.
std::string MectecChecksumHex(std::string_view bytes);

class TMectecFrame {
public:
  static constexpr size_t SIZE_LIMIT = 248;  // a frame holds at most this many bytes before closing

  // Kinds 1 to 4: the letters 'A', 'D', 'B' and 'E'.
  explicit TMectecFrame(int nKind);

  void Restart();
  void AddLine(const std::string& strLine);
  void Close();
  // Whether the line and its LF still fit.
  bool Fits(const std::string& strLine) const { return m_strBytes.size() + strLine.size() + 1 <= SIZE_LIMIT; }

  const std::string& Bytes() const { return m_strBytes; }
  size_t Lines() const { return m_nLines; }
  // The acknowledgement code: '0' and the letter.
  std::string AckCode() const { return std::string("0") + m_chLetter; }

private:
  char m_chLetter;
  std::string m_strBytes;
  size_t m_nLines = 0;
};
