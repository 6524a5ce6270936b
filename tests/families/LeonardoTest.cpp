// Leonardo laser markers: the laser-file data splitter, the XML status response and the job-time
// wait at unit level, and a simulated marker behind the real DLL for the status block, the JSON
// report and jobs.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "FakeSystem.h"
#include "LeonardoPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "TestModeSetting.h"
#include "direct/leonardo/TLeonardoPrinterHandlerClass.h"
#include "direct/leonardo/TParseHandlerLeonardo.h"
#include "framed/vjwsi/TParseHandlerVJ_Wsi.h"

#include <cstring>
#include <vector>

namespace {

using namespace DriverRecords;

constexpr DWORD LEONARDO = 43;

// Without an ESC the length is the size minus 12, so 100 bytes give 88 and 13 give 1. An ESC
// before the last twelve bytes ends the data at its index. Ten bytes still count as complete with
// length 0, and only empty input is incomplete.
TEST(LeonardoSplitter, LaserFileDataEndBeforeTheFirstEscOrTwelveBytesBeforeTheEnd) {
  const std::string x40(40, 'x');
  const struct {
    std::string strData;
    DWORD dwLength;
    bool bComplete;
  } cases[] = {
      {std::string(100, 'x'), 88, true},
      {x40 + "\x1B" + std::string(59, 'x'), 40, true},
      {"\x1B" + std::string(99, 'x'), 0, true},
      {std::string(95, 'x') + "\x1B" + "xxxx", 88, true},  // an ESC in the last twelve bytes is not looked at
      {std::string(13, 'x'), 1, true},
      {std::string(10, 'x'), 0, true},
      {"", 0, false},
  };
  TParseHandlerLeonardo leonardo;
  TParseHandlerVJ_Wsi wsi;
  // The Leonardo and VJ Wsi parsers run the same table, so both must split alike.
  for (TParseHandler* pParser : std::vector<TParseHandler*>{&leonardo, &wsi}) {
    for (const auto& c : cases) {
      // 12345 is preset so that each case shows the length is written, even as 0.
      DWORD dwLength = 12345;
      EXPECT_EQ(c.bComplete, pParser->GetDataLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                    static_cast<DWORD>(c.strData.size()), 7, dwLength))
          << c.strData.size();
      EXPECT_EQ(c.dwLength, dwLength) << c.strData.size();
    }
  }
}

TEST(LeonardoHandler, OnlyUsbAndLanPortsAreAsked) {
  TTestHandler<TLeonardoPrinterHandlerClass> test(LEONARDO);
  // Only "USB" and "LAN_" ports are asked, and case counts, as "usb001" shows.
  for (const wchar_t* pszPort : {L"USB001", L"LAN_1"}) EXPECT_EQ(1u, test.pHandler->IsBiDirPort(pszPort, LEONARDO)) << pszPort;
  for (const wchar_t* pszPort : {L"LPT1:", L"COM3:", L"usb001", L"IP_10.0.0.7", L"FILE:"})
    EXPECT_EQ(0u, test.pHandler->IsBiDirPort(pszPort, LEONARDO)) << pszPort;
}

TEST(LeonardoHandler, AnotherLanguageIdIsNotAskedAndGivesMinusOne) {
  TTestHandler<TLeonardoPrinterHandlerClass> test(LEONARDO);
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  // A language id other than 43 writes nothing. It returns 0 and sets both the status word and the
  // block to -1.
  EXPECT_EQ(0u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 42, 5));
  EXPECT_EQ(static_cast<DWORD>(-1), dwStatus);
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_EQ("", test.pSystem->m_strWritten);
}

// Wraps the printer-info XML in the simulator's whole response and runs the static parser on it.
bool Parse(const std::string& strPrinterInfo, TPrinterStatus& status) {
  return TLeonardoPrinterHandlerClass::ParseStatusResponse(CLeonardoPrinter::Response(strPrinterInfo), &status);
}

TEST(LeonardoResponse, LevelsGoToSlotsSevenToFourAndStatusIdsToTheStatusNumbers) {
  TPrinterStatus status{};
  ASSERT_TRUE(Parse(CLeonardoPrinter::Levels(80, 70, 60, 50) + CLeonardoPrinter::Status("0x1F") +
                        CLeonardoPrinter::Status("-2") + "<Status/>",
                    status));
  // The four levels land in slots 7, 6, 5 and 4, in reverse order of the arguments, so 80 ends in
  // slot 7. Slots 0 to 3 stay 0.
  EXPECT_EQ((std::vector<WORD>{0, 0, 0, 0, 50, 60, 70, 80}), std::vector<WORD>(status.awLevels, status.awLevels + 8));
  EXPECT_EQ((std::vector<SHORT>{31, -2, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
  EXPECT_EQ(31, status.nStatusCode);

  // Levels are stored as the marker gives them; ids read as decimal or "0x" hexadecimal.
  const struct {
    std::string strLevel, strId;
    WORD wLevel;
    SHORT nId;
  } cases[] = {{" 42", " 7", 42, 7}, {"abc", "0X10", 0, 16}, {"-5", "-0x2", 65531, -2}, {"", "x1", 0, 0},
               {"12%", "70000", 12, 4464}};
  for (const auto& c : cases) {
    TPrinterStatus one{};
    ASSERT_TRUE(Parse(CLeonardoPrinter::Level("Black", c.strLevel) + CLeonardoPrinter::Level("Cyan", "1") +
                          CLeonardoPrinter::Level("Yellow", "1") + CLeonardoPrinter::Level("Magenta", "1") +
                          CLeonardoPrinter::Status(c.strId),
                      one));
    EXPECT_EQ(c.wLevel, one.awLevels[7]) << c.strLevel;
    EXPECT_EQ(c.nId, one.anNativeCodes[0]) << c.strId;
  }
}

TEST(LeonardoResponse, AMissingLevelGives255AndNoStatusIdsAreRead) {
  TPrinterStatus status{};
  status.anNativeCodes[1] = 9;
  // A missing level stops the parse. Slot 5, which a full set fills, stays 0. The block gets 255
  // as code and first native code, while native code 1 keeps its preset 9. The parse still returns
  // true.
  ASSERT_TRUE(Parse(CLeonardoPrinter::Level("Black", "80") + CLeonardoPrinter::Level("Yellow", "60") +
                        CLeonardoPrinter::Level("Magenta", "50") + CLeonardoPrinter::Status("5"),
                    status));
  EXPECT_EQ(80, status.awLevels[7]);
  EXPECT_EQ(0, status.awLevels[5]);
  EXPECT_EQ(255, status.anNativeCodes[0]);
  EXPECT_EQ(9, status.anNativeCodes[1]);
  EXPECT_EQ(255, status.nStatusCode);
}

// Only twelve status ids fit, so the thirteenth is dropped. A later response with one id clears
// every other slot to 0.
TEST(LeonardoResponse, TheBlockKeepsTwelveStatusIdsAndDropsOnesNoLongerReported) {
  std::string strInfo = CLeonardoPrinter::Levels(1, 2, 3, 4);
  for (int i = 1; i <= 13; ++i) strInfo += CLeonardoPrinter::Status(std::to_string(i));
  TPrinterStatus status{};
  ASSERT_TRUE(Parse(strInfo, status));
  EXPECT_EQ((std::vector<SHORT>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
            std::vector<SHORT>(std::begin(status.anNativeCodes), std::end(status.anNativeCodes)));
  EXPECT_EQ(0, status.awLevels[0]);  // the words behind the list stay as they were

  // A later response with one id: the others are gone from the block.
  ASSERT_TRUE(Parse(CLeonardoPrinter::Levels(1, 2, 3, 4) + CLeonardoPrinter::Status("4"), status));
  EXPECT_EQ((std::vector<SHORT>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            std::vector<SHORT>(std::begin(status.anNativeCodes), std::end(status.anNativeCodes)));
}

TEST(LeonardoResponse, WithoutStatusResponseAndPrinterInfoTheBlockStaysAsItWas) {
  const std::string cases[] = {
      "<?xml version=\"1.0\"?><StatusResponse Version=\"0\"></StatusResponse>",
      "<?xml version=\"1.0\"?><Other><PrinterInfo><Status StatusId=\"3\"/></PrinterInfo></Other>",
      "<StatusResponse><PrinterInfo><Level Ink=\"Black\">",
      "",
  };
  for (const std::string& strText : cases) {
    TPrinterStatus status{};
    status.nStatusCode = 7;
    status.anNativeCodes[0] = 7;
    const TPrinterStatus before = status;
    // Without both StatusResponse and PrinterInfo, in truncated text or in empty text, the parser
    // returns false and the block stays byte for byte as it was.
    EXPECT_FALSE(TLeonardoPrinterHandlerClass::ParseStatusResponse(strText, &status)) << strText;
    EXPECT_EQ(0, memcmp(&before, &status, sizeof(status))) << strText;
  }
}

DOC_INFO_1W g_DocInfo{const_cast<LPWSTR>(L"Laser file"), nullptr, const_cast<LPWSTR>(L"RAW")};

TEST(LeonardoJob, ASilentMarkerHoldsTheSettingsRecordUntilTheReplyTimesOut) {
  TTestHandler<TLeonardoPrinterHandlerClass> test(LEONARDO);
  ASSERT_TRUE(test.pHandler->StartDocument(const_cast<LPWSTR>(L"Label Printer"), 7, 1,
                                           reinterpret_cast<LPBYTE>(&g_DocInfo)));
  std::string strJob = SettingsRecord(TSettings{}) + "LASERFILE";
  const DWORD dwStart = test.pSystem->m_dwTick;
  size_t cbTaken = 0;
  DWORD dwDataAt = 0;
  // Each offer hands over what is left of the job and notes the first fake tick at which
  // "LASERFILE" was written.
  for (int nOffers = 0; nOffers < 100 && cbTaken < strJob.size(); ++nOffers) {
    DWORD cbWritten = 0;
    ASSERT_TRUE(test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(strJob.data() + cbTaken),
                                           static_cast<DWORD>(strJob.size() - cbTaken), &cbWritten));
    cbTaken += cbWritten;
    if (!dwDataAt && test.pSystem->m_strWritten.find("LASERFILE") != std::string::npos)
      dwDataAt = test.pSystem->m_dwTick - dwStart;
    // Each offer moves the fake clock one second, so the reply's timeout passes after about twenty
    // offers rather than in real time.
    test.pSystem->m_dwTick += 1000;
  }
  EXPECT_EQ(strJob.size(), cbTaken);
  EXPECT_GE(dwDataAt, 20000u);
  EXPECT_LE(dwDataAt, 22000u);
  // One request, the whole wait long; then the data.
  EXPECT_EQ(CLeonardoPrinter::REQUEST + "LASERFILE", test.pSystem->m_strWritten);
  test.pHandler->EndDocument();
}

class LeonardoPrinter : public CPrintJobFixture<CLeonardoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(LEONARDO);
  }
};

// The block sends only the request. It takes 31 from "0x1F" as the code and puts the levels into
// slots 4 to 7.
TEST_F(LeonardoPrinter, TheBlockCarriesLevelsStatusIdsAndTheFirstOneAsCode) {
  printer.SetPrinterInfo(CLeonardoPrinter::Levels(80, 70, 60, 50) + CLeonardoPrinter::Status("0x1F") +
                         CLeonardoPrinter::Status("-2"));
  const TPrinterStatus status = Block();
  EXPECT_EQ(CLeonardoPrinter::REQUEST, printer.Received());
  EXPECT_EQ(31, status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{31, -2, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
  EXPECT_EQ((std::vector<WORD>{50, 60, 70, 80}), std::vector<WORD>(status.awLevels + 4, status.awLevels + 8));
}

// The report lists the marker's status ids as unknown errors; in test mode with the id's code.
TEST_F(LeonardoPrinter, TheJsonReportNamesTheStatusIdByItsCode) {
  // Test mode makes the report carry the id's code, for example "(Code: 31)".
  CTestModeSetting testMode;
  printer.SetPrinterInfo(CLeonardoPrinter::Levels(80, 70, 60, 50) + CLeonardoPrinter::Status("0x1F") +
                         CLeonardoPrinter::Status("7"));
  const std::wstring strReport = ReportText(spooler, hPort, FULL_STATUS);
  ASSERT_FALSE(strReport.empty());
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"UnknownError\"")) << strReport;
  EXPECT_NE(std::wstring::npos, strReport.find(L"(Code: 31)")) << strReport;
}

TEST_F(LeonardoPrinter, AParallelPortIsNotAskedAndAFailedWriteGivesMinusOne) {
  HANDLE hParallel = spooler.OpenPort(L"LPT1:", PRINTER, printer);
  ASSERT_NE(nullptr, hParallel);
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hParallel, L"QVMGetStatus", sizeof(TPrinterStatus));
  spooler.ClosePort(hParallel);
  TPrinterStatus status{};
  memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
  // A parallel port is never asked: its block code is -10 and nothing reaches the marker.
  EXPECT_EQ(-10, status.nStatusCode);
  EXPECT_EQ("", printer.Received());

  // One failed write during the query turns the block into -1.
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const TPrinterStatus failed = Block();
  EXPECT_EQ(-1, failed.nStatusCode);
  EXPECT_EQ(-1, failed.anNativeCodes[0]);
}

TEST_F(LeonardoPrinter, ASettingsRecordAsksOnceBeforeTheDataUnlessItsFlagsSayNo) {
  TSettings settings;
  settings.bTrackingVersion = 2;  // the record is kept, and with it its flags
  EXPECT_TRUE(Print(SettingsRecord(settings) + "LASERFILE", 65536).bResult);
  EXPECT_EQ(1, printer.Requests());
  EXPECT_EQ(CLeonardoPrinter::REQUEST + "LASERFILE", printer.Documents().back().strData);

  TSettings quiet = settings;
  // The second job still counts one request in total, because its flags skip the query.
  quiet.wFlags = 2;  // no status requests in the job
  EXPECT_TRUE(Print(SettingsRecord(quiet) + "LASERFILE", 65536).bResult);
  EXPECT_EQ(1, printer.Requests());
  EXPECT_EQ("LASERFILE", printer.Documents().back().strData);
}

}  // namespace
