#pragma once
// Looks up the text of an enumeration value in its table. Values outside the table get the
// enumeration's unknown text, so callers never index past a table.

#include <windows.h>

#include <cstddef>

// aTexts[0] is the text of value dwFirst. A value below dwFirst wraps around to a huge index and so
// counts as outside the table, like a value above it.
template <size_t N>
LPCWSTR EnumText(const LPCWSTR (&aTexts)[N], DWORD dwValue, DWORD dwFirst, LPCWSTR pUnknown) {
  const DWORD dwIndex = dwValue - dwFirst;
  return dwIndex < N ? aTexts[dwIndex] : pUnknown;
}
