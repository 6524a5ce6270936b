// The language table the monitor was handed, and the look-ups over it: by name, value name and
// tag, and the traits of an id.

#include "LanguageTable.h"

#include "StatusEnums.h"

#include <cstring>
#include <cwchar>

namespace {

// Stays empty until UseLanguageTable runs, so GetLanguage answers the UNKNOWN row for every id
// until then.
std::span<const TLanguage> g_languages;

// The shared row for ids the table does not reach; its id is one past BIDIR_TYPE_MAX.
constexpr TLanguage g_UnknownLanguage = {BIDIR_TYPE_MAX + 1, "UNKNOWN", PRINTER_TYPE_UNKNOWN};

bool FoundByName(EBiDirType eType) { return !(GetLanguage(eType).dwTraits & LANGUAGE_NOT_FOUND_BY_NAME); }

}  // namespace

void UseLanguageTable(TLanguageRows rows) { g_languages = rows; }

const TLanguage& GetLanguage(EBiDirType eType) {
  // Before UseLanguageTable the span's size is 0, so this test sends every id to the UNKNOWN row.
  return eType < g_languages.size() ? g_languages[eType] : g_UnknownLanguage;
}

const char* GetBiDirTypeName(EBiDirType eType) { return GetLanguage(eType).pszName; }

EBiDirType GetBiDirTypeFromValueName(LPCWSTR pValueName) {
  static const wchar_t wszPrefix[] = L"QVMGetStatus";
  constexpr size_t cchPrefix = sizeof(wszPrefix) / sizeof(wchar_t) - 1;
  // A null name and a missing prefix both give 0, the same answer as no match.
  if (!pValueName || wcsncmp(pValueName, wszPrefix, cchPrefix) != 0) return 0;
  const wchar_t* pName = pValueName + cchPrefix;
  for (EBiDirType eType = 0; eType <= BIDIR_TYPE_MAX; ++eType) {
    if (!FoundByName(eType)) continue;
    const char* pszName = GetLanguage(eType).pszName;
    size_t i = 0;
    while (pszName[i] && pName[i] == static_cast<wchar_t>(pszName[i])) ++i;
    // Both strings must end together: a name that is only the start of the rest does not match.
    if (!pszName[i] && !pName[i]) return eType;
  }
  return 0;
}

EBiDirType GetBiDirTypeFromTag(const BYTE (&abTag)[8]) {
  for (EBiDirType eType = 0; eType <= BIDIR_TYPE_MAX; ++eType) {
    if (!FoundByName(eType)) continue;
    const char* pszName = GetLanguage(eType).pszName;
    size_t cchName = strlen(pszName);
    // The length test keeps the name and its zero byte within 8 bytes, and comparing cchName + 1
    // bytes includes that zero byte; bytes after it are ignored.
    if (cchName < sizeof(abTag) && memcmp(abTag, pszName, cchName + 1) == 0) return eType;
  }
  return 0;
}

EPrinterType GetPrinterTypeFromBiDirType(EBiDirType eType) { return GetLanguage(eType).ePrinterType; }

bool DrainsInputAtJobEnd(EBiDirType eType) {
  return (GetLanguage(eType).dwTraits & LANGUAGE_DRAINS_INPUT_AT_JOB_END) != 0;
}
