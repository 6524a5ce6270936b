// The status-text translator: texts come from the translation file among the printer driver's
// dependent files, one table per file and language in the process-wide cache.

#include "LMTrans.h"
#include "TranslationFixtures.h"
#include "TranslationWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ids as LanguageNameToId gives them. German's 4 is checked below, and 6 is the id under which the
// French element is expected to translate.
constexpr DWORD GERMAN = 4;
constexpr DWORD FRENCH = 6;

// German has two texts and French one, so German and French lookups must hit different tables.
const std::vector<TTranslationLanguage> LANGUAGES = {
    {L"German", {{L"Paper out", L"Papier leer"}, {L"Printer is out of paper.", L"Der Drucker hat kein Papier."}}},
    {L"French", {{L"Paper out", L"Plus de papier"}}},
};

// A printer whose driver lists the translation file among other dependent files.
struct TPrinter {
  // The translation file is listed between a DLL and a second .trans name, so the translator has
  // to pick it out among other dependent files.
  explicit TPrinter(const std::wstring& strTransFile) {
    system.m_vecDependentFiles = {L"C:\\drivers\\standin.dll", strTransFile, L"C:\\drivers\\other.trans"};
  }
  // system is declared before trans, so it is constructed first and trans gets a reference to a
  // finished object.
  CDriverFilesSystem system;
  LMTrans trans{system, L"Label Printer"};
};

TEST(LMTrans, LanguageNamesAreMatchedExactly) {
  struct TCase {
    const wchar_t* pName;
    DWORD dwId;
  };
  const TCase aCases[] = {
      {L"English", 1},          {L"German", 4},      {L"Ukrainian", 27},     {L"Norwegian", 29},
      {L"French (Canada)", 31}, {L"german", 0},      {L"German ", 0},        {L"", 0},
      {nullptr, 0},             {L"Chinese (Trad.)", 22},
  };
  // Matching is exact: a lower-case name or a trailing space gives 0, as do an empty name and a
  // null name. The name is printed on failure, with "(null)" for nullptr.
  for (const TCase& c : aCases) EXPECT_EQ(c.dwId, LanguageNameToId(c.pName)) << (c.pName ? c.pName : L"(null)");
}

TEST(LMTrans, TranslatesFromTheDriversFileAndLeavesTheRestInEnglish) {
  const std::wstring strFile = TestFilePath(L".trans");
  ASSERT_TRUE(WriteTranslationFile(strFile, CTranslationWriter().Compressed(MakeTranslationXml(LANGUAGES))));
  TPrinter printer(strFile);

  EXPECT_STREQ(L"Papier leer", printer.trans.Translate(L"Paper out", GERMAN));
  EXPECT_STREQ(L"Der Drucker hat kein Papier.", printer.trans.Translate(L"Printer is out of paper.", GERMAN));
  EXPECT_STREQ(L"Plus de papier", printer.trans.Translate(L"Paper out", FRENCH));
  const wchar_t* pUnknown = L"Ribbon out";
  // An untranslated text comes back as the caller's own pointer, not a copy, which is why
  // EXPECT_EQ compares addresses here.
  EXPECT_EQ(pUnknown, printer.trans.Translate(pUnknown, GERMAN));  // the very pointer
  const wchar_t* pOtherCase = L"paper out";
  // Lookup is case-sensitive: "paper out" does not find "Paper out".
  EXPECT_EQ(pOtherCase, printer.trans.Translate(pOtherCase, GERMAN));
  const wchar_t* pSpanish = L"Paper out";
  EXPECT_EQ(pSpanish, printer.trans.Translate(pSpanish, 7));  // no Translation element for it
  EXPECT_EQ(pSpanish, printer.trans.Translate(pSpanish, 28));  // no language has that id
  // A null source gives an empty string, not null.
  EXPECT_STREQ(L"", printer.trans.Translate(nullptr, GERMAN));
  EXPECT_EQ(0, printer.system.m_nOpenPrinters);  // the printer was closed again
}

TEST(LMTrans, APrinterWithoutTranslationFileIsSearchedOnce) {
  CDriverFilesSystem system;
  system.m_vecDependentFiles = {L"C:\\drivers\\standin.dll", L"C:\\drivers\\help.TRANS"};  // case counts
  LMTrans trans(system, L"Label Printer");
  const wchar_t* pText = L"Paper out";
  // Three translations in two languages still make only two driver queries in total. So the
  // outcome of the search for a translation file is kept once per translator, not once per
  // language.
  for (DWORD dwLanguage : {GERMAN, FRENCH, GERMAN}) EXPECT_EQ(pText, trans.Translate(pText, dwLanguage));
  // A size query and the query into the buffer, once.
  EXPECT_EQ(2, system.m_nDriverQueries);

  CDriverFilesSystem closed;
  closed.m_bPrinterOpenable = false;
  // When the printer cannot be opened, the driver is never queried and every text stays in
  // English.
  LMTrans unreachable(closed, L"Label Printer");
  EXPECT_EQ(pText, unreachable.Translate(pText, GERMAN));
  EXPECT_EQ(0, closed.m_nDriverQueries);
}

TEST(LMTrans, EachTranslationFileHasItsOwnTablesSharedByItsPrinters) {
  const std::wstring strFileA = TestFilePath(L"_a.trans");
  const std::wstring strFileB = TestFilePath(L"_b.trans");
  ASSERT_TRUE(WriteTranslationFile(strFileA, CTranslationWriter().Compressed(MakeTranslationXml(LANGUAGES))));
  const std::string strOtherXml = MakeTranslationXml({{L"German", {{L"Paper out", L"Etiketten leer"}}}});
  ASSERT_TRUE(WriteTranslationFile(strFileB, CTranslationWriter().Compressed(strOtherXml)));
  // The two files translate the same text differently, so a mixed-up table would show.
  TPrinter printerA(strFileA);
  TPrinter printerB(strFileB);
  EXPECT_STREQ(L"Papier leer", printerA.trans.Translate(L"Paper out", GERMAN));
  EXPECT_STREQ(L"Etiketten leer", printerB.trans.Translate(L"Paper out", GERMAN));

  // A loaded language comes from the cache: the file is not read again.
  ASSERT_TRUE(DeleteFileW(strFileA.c_str()));
  // A new translator for the deleted file still gets German, so cached tables belong to the file
  // and language, not to one translator object.
  TPrinter printerA2(strFileA);
  EXPECT_STREQ(L"Papier leer", printerA2.trans.Translate(L"Paper out", GERMAN));
  EXPECT_STREQ(L"Papier leer", printerA.trans.Translate(L"Paper out", GERMAN));
  // A language not loaded before finds no file now.
  const wchar_t* pText = L"Paper out";
  EXPECT_EQ(pText, printerA2.trans.Translate(pText, FRENCH));

  // Clearing the cache drops the deleted file's German table, so printerA falls back to English.
  // printerB's file still exists and is simply loaded again.
  ClearTranslationCache();
  EXPECT_EQ(pText, printerA.trans.Translate(pText, GERMAN));
  EXPECT_STREQ(L"Etiketten leer", printerB.trans.Translate(L"Paper out", GERMAN));
}

TEST(LMTrans, AFileThatFailsToLoadLeavesItsLanguageInEnglishForGood) {
  const std::wstring strFile = TestFilePath(L".trans");
  const std::string strGood = CTranslationWriter().Compressed(MakeTranslationXml(LANGUAGES));
  // Only the first half of a good file is written, so loading fails and prints the message checked
  // below.
  ASSERT_TRUE(WriteTranslationFile(strFile, strGood.substr(0, strGood.size() / 2)));
  TPrinter printer(strFile);
  const wchar_t* pText = L"Paper out";
  testing::internal::CaptureStdout();
  EXPECT_EQ(pText, printer.trans.Translate(pText, GERMAN));
  EXPECT_EQ("Failed loading compressed pif to memory: " + std::string(strFile.begin(), strFile.end()) + "\n",
            testing::internal::GetCapturedStdout());

  // After the good file is in place, German stays in English because its failed load is
  // remembered. French, never tried before, loads from the repaired file.
  ASSERT_TRUE(WriteTranslationFile(strFile, strGood));
  EXPECT_EQ(pText, printer.trans.Translate(pText, GERMAN));
  EXPECT_STREQ(L"Plus de papier", printer.trans.Translate(pText, FRENCH));
}

TEST(LMTrans, TheFirstTranslationOfALanguageAndOfASourceWins) {
  const std::wstring strFile = TestFilePath(L".trans");
  const std::vector<TTranslationLanguage> vecLanguages = {
      {L"german", {{L"Paper out", L"klein geschrieben"}}},  // no language id but 0
      {L"German",
       {{L"Paper out", L""},
        {L"Paper out", L"Papier leer"},
        {L"Paper out", L"zu sp\u00e4t"},
        {L"Head open", L"Kopf offen"},
        {L"Line one\nline two", L"Zeile eins\nZeile zwei"}}},
      {L"German", {{L"Head open", L"zweites Element"}, {L"Ribbon out", L"zweites Element"}}},
  };
  ASSERT_TRUE(WriteTranslationFile(strFile, CTranslationWriter().Compressed(MakeTranslationXml(vecLanguages))));
  TPrinter printer(strFile);
  // Within the first German element the empty translation is passed over, and "Papier leer" wins
  // over the later third one.
  EXPECT_STREQ(L"Papier leer", printer.trans.Translate(L"Paper out", GERMAN));
  EXPECT_STREQ(L"Kopf offen", printer.trans.Translate(L"Head open", GERMAN));
  const wchar_t* pRibbon = L"Ribbon out";
  // "Ribbon out" appears only in the second German element, which is never read; likewise "Head
  // open" keeps the first element's text.
  EXPECT_EQ(pRibbon, printer.trans.Translate(pRibbon, GERMAN));
  // A source containing a line feed is matched as a whole.
  EXPECT_STREQ(L"Zeile eins\nZeile zwei", printer.trans.Translate(L"Line one\nline two", GERMAN));
  EXPECT_STREQ(L"klein geschrieben", printer.trans.Translate(L"Paper out", 0));
}

TEST(LMTrans, TheDriverMayNameItsOwnKey) {
  TTranslationKeys ownKeys = DefaultTranslationKeys();
  // Every 'Z' becomes 'a' and every other character becomes 'Z'. The key keeps its length and
  // differs from the default at every position.
  for (char& c : ownKeys.m_aCompressed) c = c == 'Z' ? 'a' : 'Z';
  const std::wstring strOwnKey(ownKeys.m_aCompressed.begin(), ownKeys.m_aCompressed.end());
  std::wstring strWideKey = strOwnKey;
  // Replacing one character with a-umlaut puts the key beyond 7 bits while keeping its length.
  strWideKey[10] = L'\u00e4';
  const std::string strOwnFile = CTranslationWriter(ownKeys).Compressed(MakeTranslationXml(LANGUAGES));
  const std::string strDefaultFile = CTranslationWriter().Compressed(MakeTranslationXml(LANGUAGES));
  struct TCase {
    const char* pszCase;
    std::wstring strRegistryKey;  // empty: no such registry value
    // Binds to strOwnFile or strDefaultFile, both of which live for the whole loop.
    const std::string& strFile;
    bool bTranslated;
  };
  // The last two cases pair an invalid registry key with a file written with the default key, and
  // that file still translates. So an invalid key is ignored and the default key is used.
  const TCase aCases[] = {
      {"the driver's key", strOwnKey, strOwnFile, true},
      {"no key in the settings", L"", strOwnFile, false},
      {"our key", L"", strDefaultFile, true},
      {"a key of the wrong length is no key", strOwnKey.substr(1), strDefaultFile, true},
      {"a key beyond 7 bits is no key", strWideKey, strDefaultFile, true},
  };
  int nCase = 0;
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    // Each case writes its own file name, so no table cached from an earlier case's file can serve
    // a later case.
    const std::wstring strPath = TestFilePath((L"_" + std::to_wstring(++nCase) + L".trans").c_str());
    ASSERT_TRUE(WriteTranslationFile(strPath, c.strFile));
    TPrinter printer(strPath);
    if (!c.strRegistryKey.empty()) printer.system.SetDriverText(L"TranslationKey", c.strRegistryKey);
    // Output is captured and dropped because a failed load prints a message.
    testing::internal::CaptureStdout();
    const wchar_t* pText = L"Paper out";
    const wchar_t* pTranslated = printer.trans.Translate(pText, GERMAN);
    testing::internal::GetCapturedStdout();
    if (c.bTranslated)
      EXPECT_STREQ(L"Papier leer", pTranslated);
    else
      EXPECT_EQ(pText, pTranslated);
  }
}

}  // namespace
