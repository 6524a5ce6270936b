#pragma once
// Translates the English status texts into the language the status application asks for. The
// translations come from the printer's driver: the first of its dependent files whose name contains
// ".trans" (see CPugiLoader for its forms). Every port handler has its own translator; the tables
// are shared by all of them in one process-wide cache, one table per translation file and language,
// loaded on first use and kept until ClearTranslationCache.

#include <windows.h>

#include <mutex>
#include <string>

class CSystem;

// The language id of a "Language" attribute: 1 "English" to 31 "French (Canada)" (28 has no name);
// 0 for any other text, an empty or null one included. Names are compared exactly.
DWORD LanguageNameToId(LPCWSTR pName);

class LMTrans {
public:
  // The seam reaches the spooler (the printer's driver) and the driver's registry settings; it must
  // outlive the translator.
  LMTrans(CSystem& system, LPCWSTR pPrinterName);
  virtual ~LMTrans() = default;
  LMTrans(const LMTrans&) = delete;
  LMTrans& operator=(const LMTrans&) = delete;

  // The translation of pText into the language, or pText itself (the very pointer) when there is
  // none; the empty text for null. A returned translation stays valid until ClearTranslationCache;
  // copy it at once. Never fails: every problem ends in the English text.
  virtual LPCWSTR Translate(LPCWSTR pText, DWORD dwLanguage);
  // The path of the printer's translation file, or empty when the printer cannot be opened or its
  // driver has none.
  virtual std::wstring FindTransFile(LPCWSTR pPrinterName);

private:
  CSystem* m_pSystem;
  std::wstring m_strPrinterName;
  // Set once, under m_mutexTransFile, and not changed afterwards.
  std::mutex m_mutexTransFile;
  std::wstring m_strTransFile;
  // FindTransFile has run: a printer without a translation file is searched once only.
  bool m_bTransFileSearched = false;
};

// Frees every table of the cache. The monitor calls it when the library is unloaded; no
// translation handed out before may be used afterwards.
void ClearTranslationCache();
