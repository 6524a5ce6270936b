#pragma once
// Bounded little-endian reads of a record that came from outside the monitor (a DEVMODE, a driver
// record in the job stream): a field the record does not cover reads as absent or zero, so a short
// or crafted record never makes the monitor read past its end.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

class CByteView {
public:
  CByteView(const void* pData, size_t cbData)
      : m_pData(static_cast<const BYTE*>(pData)), m_cbData(pData ? cbData : 0) {}

  bool Covers(int64_t nOffset, size_t cbField) const {
    return nOffset >= 0 && static_cast<uint64_t>(nOffset) <= m_cbData && cbField <= m_cbData - size_t(nOffset);
  }
  // The field's value; false (and the value untouched) when the record does not cover it.
  template <class T>
  bool TryRead(int64_t nOffset, T& value) const {
    if (!Covers(nOffset, sizeof(T))) return false;
    memcpy(&value, m_pData + nOffset, sizeof(T));
    return true;
  }
  // The field's value, 0 when the record does not cover it.
  template <class T>
  T Read(int64_t nOffset) const {
    T value{};
    TryRead(nOffset, value);
    return value;
  }
  bool Equals(int64_t nOffset, const void* pBytes, size_t cbBytes) const {
    return Covers(nOffset, cbBytes) && memcmp(m_pData + nOffset, pBytes, cbBytes) == 0;
  }
  // The narrow text at the offset, cut to fit the target with its zero.
  template <size_t N>
  void CopyText(int64_t nOffset, char (&szTarget)[N]) const {
    memset(szTarget, 0, N);
    if (!Covers(nOffset, 0)) return;
    const BYTE* pText = m_pData + nOffset;
    size_t cbAvailable = std::min(N - 1, m_cbData - size_t(nOffset));
    memcpy(szTarget, pText, std::find(pText, pText + cbAvailable, 0) - pText);
  }
  // The wide text at the offset, of at most cchMax characters.
  std::wstring WideText(int64_t nOffset, size_t cchMax) const {
    std::wstring strText;
    for (size_t i = 0; i < cchMax && Covers(nOffset + int64_t(2 * i), 2); ++i) {
      wchar_t ch = Read<wchar_t>(nOffset + int64_t(2 * i));
      if (ch == L'\0') break;
      strText += ch;
    }
    return strText;
  }
  const BYTE* Data() const { return m_pData; }

private:
  const BYTE* m_pData;
  size_t m_cbData;
};
