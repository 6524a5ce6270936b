#pragma once
// Builds a printer's default DEVMODE with the driver-private part the monitor reads its printer
// language from, the way the drivers lay it out.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

class CDriverDevmode {
public:
  // A DEVMODE whose private part has wExtra bytes and ends in the 9-byte driver mark (none: null).
  explicit CDriverDevmode(WORD wExtra, const char* pszMark = "VORNLbl64") : m_vecBytes(sizeof(DEVMODEW) + wExtra) {
    Put(offsetof(DEVMODEW, dmSize), WORD(sizeof(DEVMODEW)));
    Put(offsetof(DEVMODEW, dmDriverExtra), wExtra);
    if (pszMark) memcpy(&m_vecBytes[End() - 9], pszMark, 9);
  }

  // Layout A: "Vorn" at the start of the private part, four values counted back from its end.
  CDriverDevmode& LayoutA(DWORD dwBiDirType, DWORD dwPrintMode = 0, DWORD dwFailedJobTimeout = 0,
                          DWORD dwDeleteFailedJob = 0) {
    memcpy(&m_vecBytes[sizeof(DEVMODEW) + 4], "Vorn", 4);
    return Put(End() - 65, dwBiDirType)
        .Put(End() - 69, dwPrintMode)
        .Put(End() - 77, dwFailedJobTimeout)
        .Put(End() - 81, dwDeleteFailedJob);
  }

  // Layout B: four size words of the driver's record place the id at E + 603 - 4c - a*b - d.
  CDriverDevmode& LayoutB(int16_t a, int16_t b, int16_t c, int16_t d) {
    return Put(End() - 57, a).Put(End() - 59, b).Put(End() - 61, c).Put(End() - 55, d);
  }

  template <class T>
  CDriverDevmode& Put(size_t nOffset, T value) {
    memcpy(&m_vecBytes[nOffset], &value, sizeof(value));
    return *this;
  }

  size_t End() const { return m_vecBytes.size(); }
  const std::vector<BYTE>& Bytes() const { return m_vecBytes; }

  std::vector<BYTE> m_vecBytes;
};
