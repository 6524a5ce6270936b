// Intermec label printers through the real DLL on a simulated printer: the DP, ESIM and IPL status
// polls, the DP verdict during a job and the RFID read-back of a tracked job; the waits over a fake
// clock.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "IntermecPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/intermec/TIntermecPrinterHandlerClass.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

namespace {

using namespace DriverRecords;

constexpr DWORD ESIM = 3, DP = 4, IPL = 6;

class IntermecPrinter : public CPrintJobFixture<CIntermecPrinter> {};

TEST_F(IntermecPrinter, TheDpReportGivesTheJobItsTextAndVerdict) {
  UseLanguage(DP);
  const struct {
    int nPrstat, nPause;
    BOOL bGoesOn;
    const wchar_t* pszText;
  } cases[] = {
      {0, 0, TRUE, L"Printing"},
      {64, 0, TRUE, L"Printing"},  // bit 6 names nothing
      {33, 1, FALSE, L"Error - Print head open, Printing, Paused"},
  };
  for (const auto& c : cases) {
    printer.SetDpStatus(c.nPrstat, c.nPause);
    const TJobRun run = RunJob(SettingsRecord(TSettings{}) + "LABEL");
    EXPECT_EQ(c.bGoesOn, run.outcome.bResult) << c.nPrstat;
    if (!c.bGoesOn) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), run.outcome.dwError);
    }
    EXPECT_EQ(c.pszText, LastJobText(run.dwJobId)) << c.nPrstat;
  }
}

// ESIM and IPL stop a job on their listed codes only.
TEST_F(IntermecPrinter, EsimAndIplStopAJobOnTheirErrorCodes) {
  const struct {
    DWORD dwId;
    std::string strAnswer;
    BOOL bGoesOn;
  } cases[] = {
      {ESIM, "00\r\n", TRUE},  {ESIM, "03,05\r\n", FALSE}, {ESIM, "10\r\n", TRUE},
      {IPL, "\x10\x04", TRUE}, {IPL, "\x10\x0e", FALSE},   {IPL, "\x10\x1f\x19", FALSE},
  };
  for (const auto& c : cases) {
    UseLanguage(c.dwId);
    if (c.dwId == ESIM) printer.SetEsimAnswer(c.strAnswer);
    else printer.SetIplAnswer(c.strAnswer);
    EXPECT_EQ(c.bGoesOn, RunJob(SettingsRecord(TSettings{}) + "LABEL").outcome.bResult) << c.dwId << c.strAnswer;
  }
}

TEST_F(IntermecPrinter, TheStatusQueriesOfTheThreeDialects) {
  UseLanguage(DP);
  printer.SetDpStatus(33, 1);
  TPrinterStatus status = Block();
  EXPECT_EQ(1, status.nStatusCode);
  EXPECT_EQ((std::array<SHORT, 4>{1, 32, 9999, 0}),
            (std::array<SHORT, 4>{status.anNativeCodes[0], status.anNativeCodes[1], status.anNativeCodes[2],
                                  status.anNativeCodes[3]}));

  UseLanguage(ESIM);
  printer.SetEsimAnswer("03,05\r\n");
  status = Block();
  EXPECT_EQ(3, status.nStatusCode);
  EXPECT_EQ(3, status.anNativeCodes[0]);
  EXPECT_EQ(5, status.anNativeCodes[1]);
  printer.SetEsimAnswer("\x06" "00\r\n");
  EXPECT_EQ(0, Block().nStatusCode);
  // No number, or a negative one, which no status of the printer's is: no status, never ready, nor
  // one of the monitor's own codes ("-3" would read as printing).
  for (const char* pszAnswer : {"READY\r\n", "-3\r\n", "-6,05\r\n"}) {
    printer.SetEsimAnswer(pszAnswer);
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode) << pszAnswer;
    EXPECT_EQ(L"error", OverallStatus(spooler, hPort, FULL_STATUS)) << pszAnswer;
  }

  UseLanguage(IPL);
  const struct {
    std::string strReply;
    LONG nStatus;
  } cases[] = {
      {"\x10\x12\x04", 4},     // 18 then 4: the second
      {"\x14", 18},            // without DLE 20 reads 18
      {"\x10\x1f\x19", 65535},  // 31 then 25: paper out
      {"\x10\x19", 65535},     // a later 25 keeps it
      {"\x10\x04", 4},
  };
  for (const auto& c : cases) {
    printer.SetIplAnswer(c.strReply);
    EXPECT_EQ(c.nStatus, Block().nStatusCode) << c.nStatus;
  }
}

// Each IPL code byte is the printer's number, never one of the monitor's negative codes: the block's
// code ("QVMGetStatus") and the report's overall status.
TEST_F(IntermecPrinter, IplCodeBytesReadUnsigned) {
  UseLanguage(IPL);
  const struct {
    std::string strReply;
    LONG nCode;
    const wchar_t* pszOverall;
  } cases[] = {
      {"\x10\x04", 4, L"error"},
      {"\x10\xB5", 181, L"error"},
      {"\x10\xFF", 255, L"error"},
      {"\x10\xFA", 250, L"error"},
      {"\x10\xFD\x04", 253, L"error"},
      {std::string("\x10\0", 2), 0, L"ok"},
      // No code byte at all is no status: never ready.
      {"\x10  ", STATUS_CODE_NO_ANSWER, L"error"},
      {"\x10", STATUS_CODE_NO_ANSWER, L"error"},
  };
  for (const auto& c : cases) {
    printer.SetIplAnswer(c.strReply);
    EXPECT_EQ(c.nCode, Block().nStatusCode) << c.nCode;
    EXPECT_EQ(c.pszOverall, OverallStatus(spooler, hPort, FULL_STATUS)) << c.nCode;
  }
}

TEST_F(IntermecPrinter, APrinterThatDoesNotAnswerIsNotReached) {
  for (DWORD dwId : {ESIM, IPL}) {
    UseLanguage(dwId);
    printer.FailNextReads(1000, ERROR_GEN_FAILURE);
    const TPrinterStatus status = Block();
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode) << dwId;
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]) << dwId;
    printer.FailNextReads(0, 0);
  }
}

TEST_F(IntermecPrinter, ATrackedJobStoresTheRfidText) {
  namespace fs = std::filesystem;
  UseLanguage(DP);
  const fs::path folder = fs::temp_directory_path() / ("intermec-rfid-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(folder);  // what a stopped process of the same id left
  fs::create_directories(folder);
  TSettings settings;
  settings.bTrackingVersion = 3;
  settings.wCheckType = 2;
  settings.strJobStatusFolder = folder.string();
  printer.SetRfidReport("<EPCDATA>\r\n3000ABCD\r\n</EPCDATA>\r\n");
  const std::string strJob = SettingsRecord(settings) + JobInformationRecord3(7, 1, 1, {128, 0, 0, 0}) +
                             "PRINTFEED\n" + StatusRequestMarker();
  EXPECT_TRUE(Print(strJob, 65536).bResult);
  std::string strRecords;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    strRecords.append(std::istreambuf_iterator<char>(file), {});
  }
  EXPECT_NE(std::string::npos,
            strRecords.find("<RFID>\r\n  <EPCDATA DATATYPE=\"HEX\">3000ABCD</EPCDATA>\r\n</RFID>\r\n"));
  fs::remove_all(folder);
}

TEST(IntermecRfid, TheTextOfTheBanksFound) {
  const std::array<WORD, 4> awHex = {128, 0, 0, 0}, awBase64 = {64, 0, 0, 0};
  const struct {
    std::string strReceived;
    DWORD dwBanks;
    std::array<WORD, 4> awTypes;
    std::string strLines;
  } cases[] = {
      {"<EPCDATA>\n3000ABCD\n</EPCDATA>", 1, awHex, "  <EPCDATA DATATYPE=\"HEX\">3000ABCD</EPCDATA>\r\n"},
      {"<USERDATA>AB</USERDATA>", 2, awHex, "  <USERDATA DATATYPE=\"UNKNOWN\">AB</USERDATA>\r\n"},
      {"<TIDDATA>abc</TIDDATA><EPCDATA>xy", 1, awBase64, "  <TIDDATA DATATYPE=\"ASCII-64\">YWJj</TIDDATA>\r\n"},
      {"</EPCDATA><EPCDATA>", 1, awHex, "  <EPCDATA DATATYPE=\"HEX\"></EPCDATA>\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ("<RFID>\r\n" + c.strLines + "</RFID>\r\n",
              TIntermecPrinterHandlerClass::BuildRfidText(c.strReceived, c.dwBanks, c.awTypes))
        << c.strReceived;
  // A bank of 3000 bytes in Base64 is written whole: 4000 characters.
  const std::string strBank = "<EPCDATA>" + std::string(3000, 'z') + "</EPCDATA>";
  const std::string strText = TIntermecPrinterHandlerClass::BuildRfidText(strBank, 1, awBase64);
  EXPECT_EQ(std::string("<RFID>\r\n  <EPCDATA DATATYPE=\"ASCII-64\">").size() + 4000 +
                std::string("</EPCDATA>\r\n</RFID>\r\n").size(),
            strText.size());
}

class IntermecWait : public ::testing::Test {
protected:
  TTestHandler<TIntermecPrinterHandlerClass> test{ESIM};
  CFakeSystem& System() { return *test.pSystem; }
  DWORD SleptMs() { return std::accumulate(System().m_vecSleeps.begin(), System().m_vecSleeps.end(), DWORD{0}); }
};

TEST_F(IntermecWait, TheRfidReadWaitsForEveryRequestedBankWithinTenReads) {
  System().m_dqReads = {{"<EPCDATA>3000</EPCDATA>"}};
  EXPECT_EQ("<EPCDATA>3000</EPCDATA>", test.pHandler->ReceiveRfidData(3));  // the user bank never comes
  EXPECT_EQ((std::vector<DWORD>{200, 200, 200, 1000, 200, 1500, 200, 2000, 200, 2500, 200, 3000, 200, 3500, 200,
                                4000}),
            System().m_vecSleeps);
  EXPECT_LE(SleptMs(), TIntermecPrinterHandlerClass::RFID_WAIT_MS);

  // Tags split over reads are found once both have come; nothing is read after that.
  System().m_vecSleeps.clear();
  System().m_dqReads = {{"<EPCDATA>30"}, {"00</EPC"}, {"DATA>"}, {"more"}};
  EXPECT_EQ("<EPCDATA>3000</EPCDATA>", test.pHandler->ReceiveRfidData(1));
  EXPECT_EQ(1u, System().m_dqReads.size());
}

TEST_F(IntermecWait, TheRfidReadEndsAfterTwentyFiveSeconds) {
  System().m_onSleep = [this] { System().m_dwTick += 3000; };  // a slow port
  EXPECT_EQ("", test.pHandler->ReceiveRfidData(1));
  EXPECT_GE(System().m_dwTick - 1000, TIntermecPrinterHandlerClass::RFID_WAIT_MS);
  EXPECT_LT(System().m_vecSleeps.size(), 16u);  // fewer than the ten reads' pauses
}

TEST_F(IntermecWait, AnEsimQueryWithoutAnswerGivesUpAfterFiveAttempts) {
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(0u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, ESIM, 5));
  EXPECT_EQ(static_cast<DWORD>(STATUS_CODE_NO_ANSWER), dwStatus);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_EQ(5, std::count(System().m_strWritten.begin(), System().m_strWritten.end(), '^'));
}

}  // namespace
