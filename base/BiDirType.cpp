/*
 * Pulls a bidirectional-type id and a few job settings out of a printer's DEVMODE, but only when
 * the record's private part ends with one of the driver's marks. ReadDevmodeSettings opens the
 * printer through CSystem, fetches its current DEVMODE into a GlobalAlloc buffer and hands it to
 * ParseDevmodeSettings. Every field is read through CByteView, so a short or unusual record yields
 * the default settings rather than a read past the buffer.
 */
#include "BiDirType.h"

#include "ByteView.h"
#include "System.h"

#include <cstdint>

namespace {

// The driver's private part ends with one of these 9-byte marks.
const char* const g_apszDriverTags[] = {"VORNLbl64", "VORNGDI  ", "VORNZDNZP"};
constexpr size_t DRIVER_TAG_LENGTH = 9;
constexpr WORD MIN_DRIVER_EXTRA = 15;

}  // namespace

TDevmodeSettings ParseDevmodeSettings(const BYTE* pDevmode, size_t cbDevmode) {
  TDevmodeSettings settings;
  CByteView view(pDevmode, cbDevmode);
  WORD wSize = 0, wDriverExtra = 0;
  // A record too short to hold dmSize or dmDriverExtra gives the default settings.
  if (!view.TryRead(offsetof(DEVMODEW, dmSize), wSize) || !view.TryRead(offsetof(DEVMODEW, dmDriverExtra), wDriverExtra))
    return settings;
  // Summed in 64 bits so two large WORDs cannot wrap; for dmSize 220 and dmDriverExtra 100 the
  // private part runs from 220 up to 320.
  const int64_t nEnd = int64_t(wSize) + wDriverExtra;
  if (wDriverExtra < MIN_DRIVER_EXTRA || !view.Covers(0, nEnd)) return settings;
  bool bDriverOwned = false;
  for (const char* pszTag : g_apszDriverTags)
    bDriverOwned |= view.Equals(nEnd - DRIVER_TAG_LENGTH, pszTag, DRIVER_TAG_LENGTH);
  if (!bDriverOwned) return settings;

  if (view.Equals(int64_t(wSize) + 4, "Vorn", 4)) {
    // Layout A: fixed places counted back from the end of the private part.
    TDevmodeSettings layoutA = settings;
    // All four reads must succeed; filling a copy keeps a partly read layout out of the result.
    if (view.TryRead(nEnd - 65, layoutA.dwBiDirType) && view.TryRead(nEnd - 69, layoutA.dwPrintMode) &&
        view.TryRead(nEnd - 77, layoutA.dwFailedJobTimeout) && view.TryRead(nEnd - 81, layoutA.dwDeleteFailedJob)) {
      layoutA.bFound = 1;
      return layoutA;
    }
    return settings;
  }
  // Layout B: the id's place depends on four size words of the driver's own record.
  int16_t a = 0, b = 0, c = 0, d = 0;
  if (!view.TryRead(nEnd - 57, a) || !view.TryRead(nEnd - 59, b) || !view.TryRead(nEnd - 61, c) || !view.TryRead(nEnd - 55, d))
    return settings;
  // For example nEnd 320, c 10, a 2, b 3, d 5 gives 320 + 603 - 40 - 6 - 5 = 872; the signed words
  // can push this anywhere, and TryRead leaves bFound unset when it lands outside the buffer.
  const int64_t nIdOffset = nEnd + 603 - 4 * int64_t(c) - int64_t(a) * b - d;
  if (view.TryRead(nIdOffset, settings.dwBiDirType)) settings.bFound = 1;
  return settings;
}

TDevmodeSettings ReadDevmodeSettings(CSystem& system, LPCWSTR pPrinterName) {
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  LPWSTR pName = const_cast<LPWSTR>(pPrinterName);
  if (!system.OpenPrinter(pName, &hPrinter, &defaults)) {
    SetLastError(ERROR_BUSY);
    return {};
  }
  TDevmodeSettings settings;
  // With no buffer and mode 0 the call answers the DEVMODE's size; zero or less means failure.
  LONG cbDevmode = system.DocumentProperties(nullptr, hPrinter, pName, nullptr, nullptr, 0);
  if (cbDevmode > 0) {
    if (auto* pDevmode = static_cast<BYTE*>(GlobalAlloc(GPTR, cbDevmode))) {
      if (system.DocumentProperties(nullptr, hPrinter, pName, reinterpret_cast<PDEVMODEW>(pDevmode), nullptr,
                                    DM_OUT_BUFFER) == IDOK)
        settings = ParseDevmodeSettings(pDevmode, cbDevmode);
      GlobalFree(pDevmode);
    }
  }
  system.ClosePrinter(hPrinter);
  return settings;
}
