/*
 * Fetches the printer driver's information through the CSystem seam and reads texts out of it
 * without leaving the returned buffer. ReadPrinterDriverInfo opens the printer, asks
 * GetPrinterDriver for the size, fills a byte vector and closes the printer again. DriverInfoText
 * and FindDependentFile then follow pointers stored in that vector, and TWideSpan checks that each
 * one lies inside it before any character is read.
 */
#include "DriverFiles.h"

#include "System.h"

#include <cwchar>

namespace {

// The answer's buffer as wide characters.
struct TWideSpan {
  const wchar_t* pBegin;
  const wchar_t* pEnd;
  explicit TWideSpan(const std::vector<BYTE>& vecInfo)
      : pBegin(reinterpret_cast<const wchar_t*>(vecInfo.data())), pEnd(pBegin + vecInfo.size() / sizeof(wchar_t)) {}
  bool Holds(const wchar_t* p) const { return p && p >= pBegin && p < pEnd; }
  // The length is capped at the span's end, so a text without its zero stops at the buffer's end.
  std::wstring_view TextAt(const wchar_t* p) const { return {p, wcsnlen(p, static_cast<size_t>(pEnd - p))}; }
};

}  // namespace

std::vector<BYTE> ReadPrinterDriverInfo(CSystem& system, LPCWSTR pPrinterName, DWORD dwLevel,
                                        PRINTER_DEFAULTSW* pDefaults) {
  // Copied because OpenPrinter takes a non-const name; a null name becomes an empty one.
  std::wstring strName = pPrinterName ? pPrinterName : L"";
  HANDLE hPrinter = nullptr;
  if (!system.OpenPrinter(strName.data(), &hPrinter, pDefaults)) return {};
  const DWORD cbMinimum = dwLevel == 6 ? sizeof(DRIVER_INFO_6W) : sizeof(DRIVER_INFO_3W);
  DWORD cbNeeded = 0;
  std::vector<BYTE> vecInfo;
  // The sizing call is expected to fail; an answer smaller than the level's structure is not used.
  if (!system.GetPrinterDriver(hPrinter, nullptr, dwLevel, nullptr, 0, &cbNeeded) && cbNeeded >= cbMinimum) {
    vecInfo.assign(cbNeeded, 0);
    if (!system.GetPrinterDriver(hPrinter, nullptr, dwLevel, vecInfo.data(), cbNeeded, &cbNeeded)) vecInfo.clear();
  }
  system.ClosePrinter(hPrinter);
  return vecInfo;
}

std::wstring DriverInfoText(const std::vector<BYTE>& vecInfo, LPCWSTR pText) {
  const TWideSpan span(vecInfo);
  return span.Holds(pText) ? std::wstring(span.TextAt(pText)) : std::wstring();
}

std::wstring FindDependentFile(CSystem& system, LPCWSTR pPrinterName, std::wstring_view text,
                               PRINTER_DEFAULTSW* pDefaults) {
  const std::vector<BYTE> vecInfo = ReadPrinterDriverInfo(system, pPrinterName, 3, pDefaults);
  if (vecInfo.empty()) return {};
  // The dependent files: texts with their zeros, ended by an empty one.
  const TWideSpan span(vecInfo);
  const wchar_t* pFile = reinterpret_cast<const DRIVER_INFO_3W*>(vecInfo.data())->pDependentFiles;
  if (!span.Holds(pFile)) return {};
  while (pFile < span.pEnd && *pFile) {
    const std::wstring_view file = span.TextAt(pFile);
    if (file.find(text) != std::wstring_view::npos) return std::wstring(file);
    // The step skips the text and its zero: in "a.dll", "b.ini", "" searched for "ini", pFile
    // moves 6 characters and then matches "b.ini".
    pFile += file.size() + 1;
  }
  return {};
}
