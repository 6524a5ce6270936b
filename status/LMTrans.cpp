#include "LMTrans.h"

#include "DriverFiles.h"
#include "InfoSettings.h"
#include "PugiLoader.h"
#include "System.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cwchar>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Looked up by the caller's text without copying it.
struct TWideHash {
  using is_transparent = void;
  size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
};
// English source text to its translation.
using TTranslationTable = std::unordered_map<std::wstring, std::wstring, TWideHash, std::equal_to<>>;
using TLanguageTables = std::unordered_map<DWORD, std::unique_ptr<TTranslationTable>>;

// The cache of every translator of the process: by translation file (two printers may have
// different drivers), then by language. A stored table is never changed or replaced, so the texts
// handed out stay valid until the cache is cleared. A language whose loading failed, or that the
// file does not hold, keeps an empty table: the file is not read again for it.
std::mutex g_mutexTranslations;
std::unordered_map<std::wstring, TLanguageTables> g_mapTranslations;

// Under g_mutexTranslations.
const TTranslationTable* FindTable(const std::wstring& strFile, DWORD dwLanguage) {
  auto file = g_mapTranslations.find(strFile);
  if (file == g_mapTranslations.end()) return nullptr;
  auto language = file->second.find(dwLanguage);
  return language == file->second.end() ? nullptr : language->second.get();
}

LPCWSTR Lookup(const TTranslationTable& table, LPCWSTR pText) {
  auto translation = table.find(std::wstring_view(pText));
  return translation == table.end() ? pText : translation->second.c_str();
}

// The driver writes a line break as a backslash and an n.
std::wstring WithLineBreaks(LPCWSTR pText) {
  std::wstring strText;
  for (LPCWSTR p = pText; *p; ++p) {
    if (p[0] == L'\\' && p[1] == L'n') {
      strText += L'\n';
      ++p;
    } else {
      strText += *p;
    }
  }
  return strText;
}

// The Text elements of one Translation element; the first text of a source wins, and an empty
// text counts as none, so a later element of the same source may supply it.
std::unique_ptr<TTranslationTable> LoadTranslationElement(const pugi::xml_node& translation) {
  auto pTable = std::make_unique<TTranslationTable>();
  auto texts = translation.children(L"Text");
  pTable->reserve(static_cast<size_t>(std::distance(texts.begin(), texts.end())));
  for (const pugi::xml_node& text : texts) {
    std::wstring strSource = WithLineBreaks(text.attribute(L"Source").value());
    if (pTable->count(strSource) != 0) continue;
    std::wstring strText = WithLineBreaks(text.text().get());
    if (!strText.empty()) pTable->emplace(std::move(strSource), std::move(strText));
  }
  return pTable;
}

// A key from the driver's settings replaces ours only when it has the form's length in 7-bit
// characters; anything else cannot be a key of that form.
template <size_t N>
void ReadKey(CPrinterDriverDataKey& key, LPCWSTR pValueName, std::array<char, N>& aKey) {
  std::optional<std::wstring> strValue = key.ReadText(pValueName);
  if (!strValue || strValue->size() != N ||
      !std::all_of(strValue->begin(), strValue->end(), [](wchar_t c) { return c > 0 && c < 0x80; }))
    return;
  std::transform(strValue->begin(), strValue->end(), aKey.begin(), [](wchar_t c) { return static_cast<char>(c); });
}

// The driver that writes the translation file knows its keys: "TranslationKey" and
// "TranslationLegacyKey" under the printer's "PrinterDriverData"; ours where it names none.
TTranslationKeys ReadTranslationKeys(CSystem& system, LPCWSTR pPrinterName) {
  TTranslationKeys keys = DefaultTranslationKeys();
  CPrinterDriverDataKey key(system, pPrinterName);
  ReadKey(key, L"TranslationKey", keys.m_aCompressed);
  ReadKey(key, L"TranslationLegacyKey", keys.m_aLegacy);
  return keys;
}

// The table of one language from the file; an empty one when the file does not load or holds no
// Translation element for the language.
std::unique_ptr<TTranslationTable> LoadLanguage(const std::wstring& strFile, DWORD dwLanguage,
                                                const TTranslationKeys& keys) {
  try {
    CPugiLoader loader(false, false, keys);
    TLoadedDocument loaded = loader.Load(strFile.c_str());
    for (const pugi::xpath_node& translation : loaded.m_pDocument->select_nodes(L"//Root/Translation"))
      if (LanguageNameToId(translation.node().attribute(L"Language").value()) == dwLanguage)
        return LoadTranslationElement(translation.node());
  } catch (...) {
    // The loader has reported why; the texts stay English.
  }
  return std::make_unique<TTranslationTable>();
}

}  // namespace

DWORD LanguageNameToId(LPCWSTR pName) {
  static const LPCWSTR aNames[] = {
      L"English",   L"Slovene",    L"Croatian",   L"German",     L"Danish",          L"French",
      L"Spanish",   L"Italian",    L"Finnish",    L"Dutch",      L"Portuguese",      L"Czech",
      L"Polish",    L"Hungarian",  L"Russian",    L"Greek",      L"Turkish",         L"Swedish",
      L"Hebrew",    L"Slovak",     L"Lithuanian", L"Chinese (Trad.)", L"Chinese (Simpl.)", L"Thai",
      L"Korean",    L"Japanese",   L"Ukrainian",  nullptr,       L"Norwegian",       L"Portuguese (Brazil)",
      L"French (Canada)",
  };
  if (!pName || !*pName) return 0;
  for (DWORD i = 0; i < std::size(aNames); ++i)
    if (aNames[i] && wcscmp(aNames[i], pName) == 0) return i + 1;
  return 0;
}

LMTrans::LMTrans(CSystem& system, LPCWSTR pPrinterName)
    : m_pSystem(&system), m_strPrinterName(pPrinterName ? pPrinterName : L"") {}

LPCWSTR LMTrans::Translate(LPCWSTR pText, DWORD dwLanguage) {
  if (!pText) return L"";
  {
    // The job's thread and a status query may translate at once; the file is searched once.
    std::lock_guard<std::mutex> lock(m_mutexTransFile);
    if (!m_bTransFileSearched) {
      m_strTransFile = FindTransFile(m_strPrinterName.c_str());
      m_bTransFileSearched = true;
    }
  }
  if (m_strTransFile.empty()) return pText;
  {
    std::lock_guard<std::mutex> lock(g_mutexTranslations);
    if (const TTranslationTable* pTable = FindTable(m_strTransFile, dwLanguage)) return Lookup(*pTable, pText);
  }
  // Read and parsed without the lock; when another translator stored the language meanwhile, its
  // table stays and this one is dropped.
  std::unique_ptr<TTranslationTable> pLoaded =
      LoadLanguage(m_strTransFile, dwLanguage, ReadTranslationKeys(*m_pSystem, m_strPrinterName.c_str()));
  std::lock_guard<std::mutex> lock(g_mutexTranslations);
  std::unique_ptr<TTranslationTable>& pStored = g_mapTranslations[m_strTransFile][dwLanguage];
  if (!pStored) pStored = std::move(pLoaded);
  return Lookup(*pStored, pText);
}

std::wstring LMTrans::FindTransFile(LPCWSTR pPrinterName) {
  return FindDependentFile(*m_pSystem, pPrinterName, L".trans");
}

void ClearTranslationCache() {
  std::lock_guard<std::mutex> lock(g_mutexTranslations);
  g_mapTranslations.clear();
}
