// Weber Bluhm printers through the real DLL on a simulated printer: the answers to the job's
// commands, and the status query of heads and head records; the record parsing alone.

#include "DriverRecords.h"
#include "InMemoryRegistry.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "WeberBluhmPrinter.h"
#include "direct/weberbluhm/TWeberBluhmPrinterHandlerClass.h"

#include <string>

namespace {

using namespace DriverRecords;

constexpr DWORD WBLUHM = 49;
const std::string EXECUTE = "\x1b" "EX----;\r";
const std::string FORMAT = "\x1b*WFLABEL7\r";

class WeberBluhmPrinter : public CPrintJobFixture<CWeberBluhmPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(WBLUHM);
    // Failed jobs are given up one second after their failure.
    spooler.Registry().SetString(CInMemoryRegistry::PrinterDriverDataKey(PRINTER), L"Info",
                                 L"<PrinterData><PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler>"
                                 L"<PI_FailedJobTimeout>1</PI_FailedJobTimeout></PrinterData>");
  }

  // A job whose data are offered until a write fails or all is taken, however long the printer's
  // answer takes.
  BOOL Job(const std::string& strData) {
    const DWORD dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    const BOOL bResult = spooler.Write(hPort, strData, 65536, 1 << 20).bResult;
    spooler.EndDoc(hPort);
    return bResult;
  }
};

TEST_F(WeberBluhmPrinter, OkLetsTheJobOnAndAnErrorRecordFailsIt) {
  const struct {
    std::string strAnswer;
    BOOL bGoesOn;
    const wchar_t* pszText;
  } cases[] = {
      {"Ok\r", TRUE, L"<none>"},
      {"\x02xE4\x03", FALSE, L"Error - Head not present"},
      {"\x02xE9\x03", FALSE, L"Error - No text block numbner or logo not loaded"},
      {"Ok\r\x02xE2\x03", FALSE, L"Error - Unknown command"},  // the record after an "Ok" wins
  };
  for (const auto& c : cases) {
    printer.SetCommandAnswer(c.strAnswer);
    const TJobRun run = RunJob("LABEL" + EXECUTE + "MORE");
    EXPECT_EQ(c.bGoesOn, run.outcome.bResult) << c.strAnswer;
    EXPECT_EQ(c.pszText, LastJobText(run.dwJobId)) << c.strAnswer;
  }
  EXPECT_NE(std::string::npos, printer.Received().find("LABEL" + EXECUTE + "MORE"));
}

// ESC "*WF" is answered only at the job's start; a later one is not waited for. A job waiting for
// an answer that never comes is given up by the failed-job handling: its data behind the command
// never reach the printer.
TEST_F(WeberBluhmPrinter, TheFormatCommandIsWaitedForOnlyWithinTheFirstFifteenBytes) {
  printer.SetFormatAnswer("");
  const struct {
    std::string strJob;
    bool bDataSent;
  } cases[] = {
      {FORMAT + "DATA1", false},
      {"0123456789ABCDEF" + FORMAT + "DATA2", true},  // behind the fifteenth byte
  };
  for (const auto& c : cases) {
    Job(c.strJob);
    EXPECT_EQ(c.bDataSent, printer.Received().find(c.strJob) != std::string::npos) << c.strJob;
  }
  printer.SetFormatAnswer("Ok\r");
  EXPECT_TRUE(Job(FORMAT + "DATA3"));
  EXPECT_NE(std::string::npos, printer.Received().find(FORMAT + "DATA3"));
  EXPECT_EQ(3, printer.FormatRequests());
}

TEST_F(WeberBluhmPrinter, TheStatusQueryReadsTheListedHeads) {
  printer.SetHeads("1101\r");
  printer.SetHeadRecord(0, CWeberBluhmPrinter::Record(-1, 0, "{JOB12.LBL}"));
  printer.SetHeadRecord(1, CWeberBluhmPrinter::Record(0, 55, ""));
  printer.SetHeadRecord(3, CWeberBluhmPrinter::Record(1, 3, ""));
  const TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);
  EXPECT_STREQ("JOB12", status.szJobName);
  const WORD awExpected[8] = {10103, 10055, 10101, 10003, 10101, 10101, 10101, 10101};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(awExpected[i], status.awLevels[i]) << i;
  EXPECT_EQ(3, printer.RequestCount("record"));
}

TEST_F(WeberBluhmPrinter, NoHeadsLeaveEveryLevelUnknownAndASilentPrinterIsNotReached) {
  printer.SetHeads("0000\r");
  TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);
  for (WORD wLevel : status.awLevels) EXPECT_EQ(10101, wLevel);
  EXPECT_EQ(0, printer.RequestCount("record"));
  printer.SetHeads("Ok\r");  // not a heads answer
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
  printer.SetHeads("1\r");
  printer.FailNextReads(1000, ERROR_GEN_FAILURE);
  status = Block();
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
}

// The printer on a network port, whose empty read waits a whole read time-out. Failed jobs are
// not given up.
class WeberBluhmNetworkPrinter : public CPrintJobFixture<CWeberBluhmPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(WBLUHM);
    UseNetworkPort();
  }
};

// The command is not sent again, so no second answer can come: once an error record has failed
// the job, the spooler's later offers fail as the first did and the job's end ends it, without
// reading (each read would wait a whole read time-out), and the next job's answer is read as ever.
TEST_F(WeberBluhmNetworkPrinter, AnErrorRecordsJobReadsNothingOnItsLaterOffersAndItsEnd) {
  printer.SetCommandAnswer("\x02xE4\x03");
  const std::string strJob = "LABEL" + EXECUTE + "MORE";
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome failed = spooler.Write(hPort, strJob);
  EXPECT_FALSE(failed.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), failed.dwError);

  const TPortCost cost = PortCostOf([&] {
    for (int nOffer = 0; nOffer < 3; ++nOffer) {
      const CSpoolerStandIn::TWriteOutcome later = spooler.Write(hPort, strJob.substr(failed.cbTaken), 65536, 1);
      EXPECT_FALSE(later.bResult) << nOffer;
      EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), later.dwError) << nOffer;
    }
    EXPECT_TRUE(spooler.EndDoc(hPort));
  });
  EXPECT_EQ(0, cost.nReads);
  EXPECT_LT(cost.ullTookMs, 3000u) << "a later offer or the job's end waited a read time-out";
  EXPECT_EQ(1, printer.RequestCount(EXECUTE));
  EXPECT_EQ(std::string::npos, printer.Received().find("MORE"));
  EXPECT_EQ(L"Error - Head not present", LastJobText(dwJobId));
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));

  printer.SetCommandAnswer("Ok\r");
  const TJobRun next = RunJob(strJob);
  EXPECT_TRUE(next.outcome.bResult);
  EXPECT_NE(std::string::npos, printer.Received().find(strJob));
  EXPECT_TRUE(Commanded(next.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

TEST(WeberBluhmRecords, HeadsAndRecordLines) {
  EXPECT_EQ((std::vector<DWORD>{0, 1, 3}), TWeberBluhmPrinterHandlerClass::ParseHeads("1101\r"));
  EXPECT_EQ((std::vector<DWORD>{1, 2}), TWeberBluhmPrinterHandlerClass::ParseHeads("x2\r"));
  EXPECT_TRUE(TWeberBluhmPrinterHandlerClass::ParseHeads("9").empty());  // the last byte lists none
  EXPECT_EQ((std::vector<DWORD>{5, 6, 7, 7}), TWeberBluhmPrinterHandlerClass::ParseHeads("000009010\r"));

  TTestHandler<TWeberBluhmPrinterHandlerClass> test(WBLUHM);
  TWeberBluhmPrinterHandlerClass* handler = test.pHandler.get();
  const struct {
    std::string strData;
    DWORD dwHead;
    bool bParsed;
    const char* pszJob;
    WORD wLevel;
  } cases[] = {
      {CWeberBluhmPrinter::Record(0, 42, "PARTT.X"), 2, true, "PART", 10042},
      {"junk\r" + CWeberBluhmPrinter::Record(0, 7, "A") + "1:2\r", 0, true, "A", 10007},  // a short last line
      {CWeberBluhmPrinter::Record(0, 42, "B").substr(1), 1, false, "", 10101},  // the 15th ':' opens the data
      {CWeberBluhmPrinter::Record(0, 42, "C"), 9, true, "C", 10101},  // no level beyond head 7
      {"A:0:1:2", 4, false, "", 10101},  // no CR
  };
  for (const auto& c : cases) {
    TPrinterStatus status{};
    EXPECT_EQ(c.bParsed, handler->ParseHeadRecord(c.strData, c.dwHead, &status)) << c.strData;
    EXPECT_STREQ(c.pszJob, status.szJobName) << c.strData;
    if (c.dwHead < 8) {
      EXPECT_EQ(c.wLevel, handler->LevelEntries()[c.dwHead]) << c.strData;
    }
  }
}

}  // namespace
