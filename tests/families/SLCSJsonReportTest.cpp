// The JSON status report of a simulated SLCS printer through the real DLL, in English and
// translated with the driver's translation file.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "SLCSPrinter.h"
#include "TranslationWriter.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

class SLCSJsonReport : public CPrintJobFixture<CSLCSPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    // The devmode with layout 99 is set before the status word, so every test starts with a
    // printer that reports paper out from its first query.
    SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
    printer.SetStatusWord(0x8000);  // paper out
  }

  // "QVMGetJSON" with a request; the answer parsed (an object without members when it is no JSON).
  JsonDocument Report(HANDLE hOnPort, const std::wstring& strRequest) {
    // A parse error fails the test, but the parsed document is still returned, so the caller's own
    // checks on its members run as well.
    JsonDocument document = ParseReport(ReportText(spooler, hOnPort, strRequest));
    EXPECT_FALSE(document.HasParseError());
    return document;
  }

  // A translation file of this test's own (a file that failed to load stays failed in the process).
  std::wstring WriteTranslation(const std::wstring& strName, const std::string& strBytes) {
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    // The file name joins the caller's name with the process id, so each test gets its own path
    // and test processes sharing the temp folder do not write over each other's files.
    std::wstring strPath = std::wstring(szTemp) + strName + L"-" + std::to_wstring(GetCurrentProcessId()) + L".trans";
    EXPECT_TRUE(WriteTranslationFile(strPath, strBytes));
    // The path is recorded here so that TearDown deletes it after the base teardown has run.
    m_vecFiles.push_back(strPath);
    return strPath;
  }
  void UseTranslation(const std::wstring& strPrinter, const std::wstring& strPath) {
    spooler.Model().With([&](auto& printers) {
      // The translation path goes in the middle of the printer's dependent files, between two
      // other driver files; the tests below depend on the DLL finding it in that list.
      printers[strPrinter].vecDependentFiles = {L"C:\\Drivers\\labels.dll", strPath, L"C:\\Drivers\\labels.ini"};
    });
  }
  void TearDown() override {
    CPrintJobFixture::TearDown();
    for (const std::wstring& strPath : m_vecFiles) DeleteFileW(strPath.c_str());
  }

  // All three entries stay the same except the short paper-out text, so a test can tell from one
  // string which printer's file produced a report.
  static std::string German(const wchar_t* pszPaperOut) {
    return MakeTranslationXml({{L"German",
                                {{L"Paper out", pszPaperOut},
                                 {L"Printer is out of paper.", L"Der Drucker hat kein Papier."},
                                 {L"FirmwareVersion", L"Firmware-Version"}}}});
  }

  std::vector<std::wstring> m_vecFiles;
};

// The cache time carried by this request is what lets the second identical request in the first
// test be answered without asking the printer.
const wchar_t* const FULL_STATUS = LR"({"version":1,"responseType":"status3","clearCacheTimeout":60000})";
// Language 4 selects the German table; the tests below expect German texts for it.
const wchar_t* const GERMAN_STATUS = LR"({"version":1,"responseType":"status3","language":4})";

TEST_F(SLCSJsonReport, TheFullStatusOfAPrinterOutOfPaper) {
  JsonDocument report = Report(hPort, FULL_STATUS);
  ASSERT_TRUE(report.IsObject());
  EXPECT_EQ(L"LM_GetJSONStatusFromPrinter.jschema", MemberText(report, L"$schema"));
  EXPECT_EQ(L"Label Printer", MemberText(report, L"printerName"));
  EXPECT_EQ(L"1", MemberText(report, L"version"));
  EXPECT_EQ(L"status3", MemberText(report, L"responseType"));
  EXPECT_EQ(L"error", MemberText(report, L"overallStatus"));
  EXPECT_EQ(L"online", MemberText(report, L"operationState"));
  ASSERT_TRUE(report[L"deviceStatus"].IsArray());
  ASSERT_EQ(1u, report[L"deviceStatus"].Size());
  const auto& paperOut = report[L"deviceStatus"][0];
  EXPECT_EQ(L"PaperOut", MemberText(paperOut, L"internalId"));
  EXPECT_EQ(L"Paper out", MemberText(paperOut, L"shortString"));
  EXPECT_EQ(L"Printer is out of paper.", MemberText(paperOut, L"longString"));
  ASSERT_TRUE(report.HasMember(L"deviceParameters"));
  std::wstring strParameters;
  for (const auto& parameter : report[L"deviceParameters"].GetArray()) strParameters += MemberText(parameter, L"internalId") + L";";
  EXPECT_EQ(L"FirmwareVersion;TotalPrintLength;", strParameters);
  // One report sent these three commands as a single document: the status query followed by two
  // "^PI" queries.
  EXPECT_EQ("^cp\r\n^PI2\r\n^PI3,0,1\r\n", printer.Documents().at(0).strData);

  // The same request again within its cache time is answered from the cached report.
  Report(hPort, FULL_STATUS);
  // The count is still one after the second report, which shows the printer was not asked again.
  EXPECT_EQ(1, printer.StatusRequests());
}

TEST_F(SLCSJsonReport, TextsAndTheJobStatusComeInTheRequestedLanguage) {
  // The German table is compressed with the default keys and set as the printer's translation file
  // before the request.
  UseTranslation(L"Label Printer", WriteTranslation(L"german", CTranslationWriter().Compressed(German(L"Papier leer"))));
  JsonDocument report = Report(hPort, GERMAN_STATUS);
  const auto& paperOut = report[L"deviceStatus"][0];
  EXPECT_EQ(L"Papier leer", MemberText(paperOut, L"shortString"));
  EXPECT_EQ(L"Der Drucker hat kein Papier.", MemberText(paperOut, L"longString"));
  EXPECT_EQ(L"PaperOut", MemberText(paperOut, L"internalId"));  // identifiers are never translated

  // A job after the request reports in the language the application asked for last.
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, L"Label Printer", dwJobId, L"Labels"));
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;
  spooler.Write(hPort, DriverRecords::SettingsRecord(settings) + "^XA^XZ");
  spooler.EndDoc(hPort);
  std::vector<std::wstring> vecTexts = spooler.Model().GetJob(L"Label Printer", dwJobId).vecStatusTexts;
  // A job's status text is "Error - " followed by the short string, here in the German of the last
  // request.
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Error - Papier leer"));
}

TEST_F(SLCSJsonReport, ADamagedTranslationFileLeavesTheTextsInEnglish) {
  const std::string strGood = CTranslationWriter().Compressed(German(L"Papier leer"));
  TTranslationKeys wrongKeys = DefaultTranslationKeys();
  // Reversing the compressed-key array produces a different key, so a file written with it does
  // not decode under the default keys.
  std::reverse(wrongKeys.m_aCompressed.begin(), wrongKeys.m_aCompressed.end());
  const std::string files[] = {
      strGood.substr(0, strGood.size() / 2),          // cut short
      std::string(strGood.size(), '\x5A'),            // no translation file at all
      CTranslationWriter(wrongKeys).Compressed(German(L"Papier leer")),  // another key
  };
  // Each case gets a new file and a new port with its own simulated printer, so the translator
  // looks up the file again.
  for (size_t i = 0; i < std::size(files); ++i) {
    UseTranslation(L"Label Printer", WriteTranslation(L"damaged" + std::to_wstring(i), files[i]));
    // Every file is a new path: the translator looks again only for a new handler's printer.
    CSLCSPrinter other;
    other.SetStatusWord(0x8000);
    // The port names USB003, USB004 and USB005 give each case a port of its own.
    HANDLE hOther = spooler.OpenPort(L"USB00" + std::to_wstring(3 + i), L"Label Printer", other);
    JsonDocument report = Report(hOther, GERMAN_STATUS);
    // The report still succeeds and falls back to English, so a damaged file never breaks the
    // request.
    EXPECT_EQ(L"Paper out", MemberText(report[L"deviceStatus"][0], L"shortString")) << i;
    spooler.ClosePort(hOther);
  }
}

TEST_F(SLCSJsonReport, TwoPrintersWithTheirOwnTranslationFiles) {
  TModelPrinter second;
  second.strName = L"Second Printer";
  // The second printer gets the same devmode as the fixture's printer, so the two reports differ
  // only in their translation files.
  second.vecDevmode = CDriverDevmode(200).LayoutA(99).Bytes();
  spooler.Model().PutPrinter(second);
  UseTranslation(L"Label Printer", WriteTranslation(L"first", CTranslationWriter().Compressed(German(L"Papier leer"))));
  UseTranslation(L"Second Printer", WriteTranslation(L"second", CTranslationWriter().Compressed(German(L"Kein Papier"))));
  CSLCSPrinter secondPrinter;
  secondPrinter.SetStatusWord(0x8000);
  // The second port has its own simulated printer, which also reports paper out.
  HANDLE hSecond = spooler.OpenPort(L"USB002", L"Second Printer", secondPrinter);
  EXPECT_EQ(L"Papier leer", MemberText(Report(hPort, GERMAN_STATUS)[L"deviceStatus"][0], L"shortString"));
  EXPECT_EQ(L"Kein Papier", MemberText(Report(hSecond, GERMAN_STATUS)[L"deviceStatus"][0], L"shortString"));
  spooler.ClosePort(hSecond);
}

// Requests of both languages on three threads and status blocks on a fourth: a call that finds
// another building its answer takes the cached one, and no answer comes back torn.
TEST_F(SLCSJsonReport, ConcurrentRequestsGetWholeReports) {
  UseTranslation(L"Label Printer", WriteTranslation(L"concurrent", CTranslationWriter().Compressed(German(L"Papier leer"))));
  std::atomic<int> nBadAnswers{0};
  std::vector<std::thread> vecThreads;
  // With (i + t) taking turns between even and odd, the threads request both languages throughout,
  // and they do so on the same port as the status-block thread.
  for (int t = 0; t < 8; ++t) {
    vecThreads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const bool bGerman = (i + t) % 2 == 0;
        CSpoolerStandIn::TDataAnswer answer =
            spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + (bGerman ? GERMAN_STATUS : FULL_STATUS), 1 << 16);
        // The output bytes are read as wide characters; dividing the size by sizeof(wchar_t) drops
        // any odd trailing byte.
        std::wstring strText(reinterpret_cast<const wchar_t*>(answer.strOutput.data()),
                             answer.strOutput.size() / sizeof(wchar_t));
        JsonDocument report;
        report.Parse(strText.c_str());
        // An answer counts as whole only if the call succeeded, the text parses to an object
        // reporting error, and the object has exactly one device-status entry, which is the
        // paper-out entry.
        const bool bWhole = answer.bResult && !report.HasParseError() && report.IsObject() &&
                            MemberText(report, L"overallStatus") == L"error" && report[L"deviceStatus"].IsArray() &&
                            report[L"deviceStatus"].Size() == 1;
        if (!bWhole) ++nBadAnswers;
      }
    });
  }
  // This thread asks 40 times for the 838-byte status block; any answer of a different size counts
  // as bad.
  vecThreads.emplace_back([&] {
    for (int i = 0; i < 40; ++i)
      if (spooler.GetPrinterData(hPort, L"QVMGetStatus", 838).cbReturned != 838) ++nBadAnswers;
  });
  // All threads are joined before the counter is read, so every answer has been counted.
  for (std::thread& thread : vecThreads) thread.join();
  EXPECT_EQ(0, nBadAnswers.load());
}

}  // namespace
