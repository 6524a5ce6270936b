/*
 * Maps printer language ids to their names and back, and reads language settings from a printer's
 * default DEVMODE. The name lookups scan a table indexed by id and skip the HITACHI slot, so that
 * name never matches. ReadDevmodeSettings fetches the DEVMODE through the spooler and hands the
 * bytes to ParseDevmodeSettings. That function accepts the data only when a driver mark ends the
 * private part, and then reads one of two layouts.
 */
#include "BiDirType.h"

#include "ByteView.h"
#include "System.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

// The index is the id, so entries must stay in enum order with BIDIR_TYPE_MAX + 1 of them.
static const char* const g_apszBiDirTypeNames[BIDIR_TYPE_MAX + 1] = {
    "NONE",     "SATCT",   "SATENH",  "ESIM",     "DP",       "DPOLD",   "IPL",     "SATMB",   "IMJ",
    "IMJ2x",    "CAB",     "CABAPL",  "SAUTO",    "ZPL",      "DMX",     "EPL",     "SATMBI",  "DOM",
    "EPLUG",    "DMX2",    "MECTEC",  "DCP",      "ZPLKSK",   "SATMI2",  "SATCG4",  "CPCL",    "LEIBINGER",
    "KORTHO",   "PAGO",    "KIARO",   "SWIFTCL",  "HITACHI",  "EPSON",   "COTXPP1", "COTXPP2", "MACSA",
    "REINER",   "REMOVED", "KIARO2L", "VIDEO",    "SWIFT2",   "VJCLR",   "DOMA",    "LEO",     "HITMOD",
    "TSC",      "ZPLHQES", "ZPLMOB",  "GZPL",     "WBLUHM",   "LINX",    "LINXNEW", "CVAL",    "VJTTO",
    "VJCIJ",    "MPERIA",  "GENERI",  "CABSQX",   "OPENDATE", "TIFLEX",  "VJLBL",   "VJLASER", "DODO",
    "BIXOLON",  "MPCL",    "KB",      "DOMAX",    "TTEC",     "DOMDUO",  "BROTHER", "IC5",     "KEYENCE",
    "BSPL",     "VJCLRC",  "ULTIMAT", "IC5CIJ",   "IC5CX",    "VJSIM",   "ZplCart", "DELETED_1", "EPSONTM",
    "DELETED_2", "REA_HR", "REA_DOD", "REA_Las",  "REA_GK",   "REA_ST",  "REA_SC",  "MPERIAL", "MPERIAT",
    "MPERIAV",  "DCPL",    "DCPLCIJ", "SPPL",     "DHOPCUA",  "MIECBP",  "ANSER",   "MI9030",  "MI9040",
    "SLCS",     "XML",
};

const char* GetBiDirTypeName(EBiDirType eType) {
  // EBiDirType is unsigned, so only the upper bound needs a check.
  return eType <= BIDIR_TYPE_MAX ? g_apszBiDirTypeNames[eType] : "UNKNOWN";
}

EBiDirType GetBiDirTypeFromValueName(LPCWSTR pValueName) {
  static const wchar_t wszPrefix[] = L"QVMGetStatus";
  constexpr size_t cchPrefix = sizeof(wszPrefix) / sizeof(wchar_t) - 1;
  // A null name or a missing prefix gives 0, the same id as "QVMGetStatusNONE".
  if (!pValueName || wcsncmp(pValueName, wszPrefix, cchPrefix) != 0) return 0;
  const wchar_t* pName = pValueName + cchPrefix;
  for (EBiDirType eType = 0; eType <= BIDIR_TYPE_MAX; ++eType) {
    if (eType == BIDIR_TYPE_HITACHI) continue;
    const char* pszName = g_apszBiDirTypeNames[eType];
    size_t i = 0;
    while (pszName[i] && pName[i] == static_cast<wchar_t>(pszName[i])) ++i;
    // Both strings must end together. "QVMGetStatusZPL" gives 13, but "QVMGetStatusZPLX" and
    // "QVMGetStatuszpl" give 0.
    if (!pszName[i] && !pName[i]) return eType;
  }
  return 0;
}

EBiDirType GetBiDirTypeFromTag(const BYTE (&abTag)[8]) {
  for (EBiDirType eType = 0; eType <= BIDIR_TYPE_MAX; ++eType) {
    if (eType == BIDIR_TYPE_HITACHI) continue;
    const char* pszName = g_apszBiDirTypeNames[eType];
    size_t cchName = strlen(pszName);
    // The compare includes the name's zero byte, so "CAB\0" matches CAB and not CABAPL, and tag
    // bytes after the zero are ignored. Names of eight or more characters, such as "LEIBINGER",
    // cannot fit and never match.
    if (cchName < sizeof(abTag) && memcmp(abTag, pszName, cchName + 1) == 0) return eType;
  }
  return 0;
}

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
  if (!view.TryRead(offsetof(DEVMODEW, dmSize), wSize) || !view.TryRead(offsetof(DEVMODEW, dmDriverExtra), wDriverExtra))
    return settings;
  // The end of the private part is dmSize plus dmDriverExtra, computed in 64 bits. For example,
  // 220 + 300 gives 520.
  const int64_t nEnd = int64_t(wSize) + wDriverExtra;
  // A short driver part or a buffer shorter than nEnd yields the defaults, with bFound 0.
  if (wDriverExtra < MIN_DRIVER_EXTRA || !view.Covers(0, nEnd)) return settings;
  bool bDriverOwned = false;
  for (const char* pszTag : g_apszDriverTags)
    bDriverOwned |= view.Equals(nEnd - DRIVER_TAG_LENGTH, pszTag, DRIVER_TAG_LENGTH);
  if (!bDriverOwned) return settings;

  // The four-byte mark four bytes past the public part selects layout A.
  if (view.Equals(int64_t(wSize) + 4, "Vorn", 4)) {
    // Layout A: fixed places counted back from the end of the private part.
    TDevmodeSettings layoutA = settings;
    // All four reads must succeed; otherwise the defaults are returned, not a partial copy. With
    // nEnd 520, the id is at 455 and the print mode at 451.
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
  // With nEnd 520, a 2, b 50, c 150 and d 3, the offset is 520 + 603 - 600 - 100 - 3 = 420. An
  // offset outside the buffer fails TryRead, and bFound stays 0.
  const int64_t nIdOffset = nEnd + 603 - 4 * int64_t(c) - int64_t(a) * b - d;
  if (view.TryRead(nIdOffset, settings.dwBiDirType)) settings.bFound = 1;
  return settings;
}

TDevmodeSettings ReadDevmodeSettings(CSystem& system, LPCWSTR pPrinterName) {
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  LPWSTR pName = const_cast<LPWSTR>(pPrinterName);
  if (!system.OpenPrinter(pName, &hPrinter, &defaults)) {
    // An open failure is reported as ERROR_BUSY, with default settings.
    SetLastError(ERROR_BUSY);
    return {};
  }
  TDevmodeSettings settings;
  // A call with mode 0 returns the size needed; zero or a negative size leaves the defaults.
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
