/*
 * Reports, as one percentage, the lowest ink level found under every head of every group in the
 * installation. Levels outside 0 to 100 are skipped. A reply with no inkLevel element at all
 * fails.
 */
#include "CMperiaInkLevels.h"

#include <cerrno>
#include <cwchar>
#include <optional>

int MperiaInkPercent(const std::wstring& strLevel) {
  constexpr float NOT_A_LEVEL = -1.0f;
  const wchar_t* pBegin = strLevel.c_str();
  wchar_t* pEnd = nullptr;
  errno = 0;
  float fFraction = std::wcstof(pBegin, &pEnd);
  // Only the leading number counts, so "0.5%" reads as 0.5. Text that is not a number, or
  // overflows a float, becomes -1, and the caller skips it.
  if (pEnd == pBegin || errno == ERANGE) fFraction = NOT_A_LEVEL;
  // The product stays at 32-bit precision: the controller's 0.29 is 29 percent, not 28.
  const volatile float fPercent = fFraction * 100.0f;
  // A product far outside 0 to 100 (an infinity too) is no level either.
  constexpr float FAR_OUT = 1000.0f;
  if (!(fPercent > -FAR_OUT && fPercent < FAR_OUT)) return static_cast<int>(NOT_A_LEVEL * 100.0f);
  // Conversion truncates toward zero: 0.995 gives 99, and -0.005 gives 0, which counts as a level.
  return static_cast<int>(fPercent);
}

DWORD CMperiaInkLevels::ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult&) {
  const pugi::xml_node installation = FindInstallation(document, L"getInkLevels");
  bool bFound = false;
  std::optional<int> nLowest;
  for (const pugi::xml_node& group : installation.children()) {
    for (const pugi::xml_node& head : group.children(L"head")) {
      for (const pugi::xml_node& level : head.children(L"inkLevel")) {
        bFound = true;
        const int nPercent = MperiaInkPercent(FirstText(level));
        // Skipped levels still set bFound, so a reply holding only such levels succeeds without a
        // value.
        if (nPercent < 0 || nPercent > 100) continue;
        if (!nLowest || nPercent < *nLowest) nLowest = nPercent;
      }
    }
  }
  if (!bFound) return ReportMissing(result, document, "<getInkLevels>");
  if (nLowest) result.AddConsumableValue(Ink, Level, TParameterValue(static_cast<int64_t>(*nLowest), UNIT_NONE));
  return SENDER_DONE;
}
