// Domino ink-jet coders: the status reply alone, the routines on a fake clock against a silent
// coder, and a simulated coder behind the real DLL for the counter at each section of a job.

#include "DominoPrinter.h"
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/domino/TDominoPrinterHandlerClass.h"

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(DominoStatus, TheDigitBehindInkStatusIsTheStatus) {
  const struct {
    std::string strReply;
    bool bFound;
    LONG nStatus;
  } cases[] = {
      {"Ink status : 100", true, 2},       {"Ink status : 1\r\n", true, 1},   {"xxInk status :7\r\n", true, 7},
      {"Ink status : 0\r\n", true, 0},     {"Ink status : 10\r\n", true, 1},  {"Ink status :\r\n", false, 0},
      {"Ink status : 5", false, 0},        {"Ink level : 100\r\n", false, 0}, {"Ink status : x\r\n", false, 0},
  };
  for (const auto& c : cases) {
    LONG nStatus = -5;
    EXPECT_EQ(c.bFound, TDominoPrinterHandlerClass::FindInkStatus(reinterpret_cast<const BYTE*>(c.strReply.data()),
                                                                  static_cast<DWORD>(c.strReply.size()), nStatus))
        << c.strReply;
    if (c.bFound) {
      EXPECT_EQ(c.nStatus, nStatus) << c.strReply;
    }
  }
}

// A coder that takes every request and never answers: each routine gives up at its five seconds.
TEST(DominoSilence, EveryRoutineEndsAtItsTimeLimit) {
  TTestHandler<TDominoPrinterHandlerClass> test(17, L"COM1:");
  TDominoPrinterHandlerClass& handler = *test.pHandler;
  TPrinterStatus status{};
  LONG nStatus = 0;
  DWORD dwStart = test.pSystem->m_dwTick;
  EXPECT_EQ(1u, handler.GetStatusFromDomino(nStatus, &status));
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, nStatus);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 5000u);
  EXPECT_LT(test.pSystem->m_dwTick - dwStart, 5500u);

  for (auto routine : {&TDominoPrinterHandlerClass::GetQuantityFromDomino, &TDominoPrinterHandlerClass::ClearCounterOnDomino}) {
    dwStart = test.pSystem->m_dwTick;
    EXPECT_EQ(0u, (handler.*routine)());
    EXPECT_EQ(30u, GetLastError());
    EXPECT_GE(test.pSystem->m_dwTick - dwStart, 5000u);
    EXPECT_LT(test.pSystem->m_dwTick - dwStart, 5500u);
  }
  // The status request, then the counter request of every round, then clear and ask.
  EXPECT_EQ("\x0E\x15"s, test.pSystem->m_strWritten.substr(0, 2));
  EXPECT_NE(std::string::npos, test.pSystem->m_strWritten.find("\x11\x00\x00\x15"s));
}

TEST(DominoSilence, FailingReadsEndTheRoutineAfterFiveTries) {
  TTestHandler<TDominoPrinterHandlerClass> test(17, L"COM1:");
  for (int i = 0; i < 5; ++i) test.pSystem->m_dqReads.push_back({"", ERROR_GEN_FAILURE});
  TPrinterStatus status{};
  LONG nStatus = 0;
  EXPECT_EQ(0u, test.pHandler->GetStatusFromDomino(nStatus, &status));
  EXPECT_EQ(30u, GetLastError());
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
}

class DominoPrinter : public CPrintJobFixture<CDominoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(17);
  }
};

TEST_F(DominoPrinter, TheStatusQueryReadsTheInkStatus) {
  printer.SetInkStatus("1");
  EXPECT_EQ(1, Block().nStatusCode);
  printer.SetInkStatus("100");
  EXPECT_EQ(2, Block().nStatusCode);
}

TEST_F(DominoPrinter, ASectionClearsTheCounterAndACoderOutOfInkStopsTheJob) {
  printer.SetCounter(9);
  printer.SetInkStatus("100");
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 2, 0) + "LABELS");
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELS"));
  EXPECT_EQ(0, printer.Received().find("\x11\x00\x00\x15"s));
  EXPECT_EQ(0, printer.CounterAnswers().front());
  EXPECT_GE(printer.RequestCount(CDominoPrinter::STATUS), 1);
}

TEST_F(DominoPrinter, TheStatusMarkerHoldsTheJobUntilTheSectionIsPrinted) {
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 7;
  const TJobRun run = RunJob(DriverRecords::SettingsRecord(settings) + DriverRecords::JobInformationRecord(1, 3, 0) +
                             "LABELS" + DriverRecords::StatusRequestMarker() + "MORE");
  EXPECT_TRUE(run.outcome.bResult);
  // The clear at the section's start reads 0; the marker waits through 1 and 2 and goes on at 3.
  EXPECT_EQ((std::vector<WORD>{0, 1, 2, 3}), printer.CounterAnswers());
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("MORE"));
}

// A count the coder gave in one job never lets the next job past its status marker: a coder that
// stopped answering holds the next job there as on a freshly opened port.
TEST_F(DominoPrinter, ACountFromAnEarlierJobDoesNotReleaseTheNext) {
  DriverRecords::TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 7;
  const std::string strJob = DriverRecords::SettingsRecord(settings) + DriverRecords::JobInformationRecord(1, 3, 0) +
                             "LABELS" + DriverRecords::StatusRequestMarker() + "MORE";
  ASSERT_TRUE(RunJob(strJob).outcome.bResult);
  ASSERT_EQ(3, printer.CounterAnswers().back());
  printer.SwitchOff(true);
  ASSERT_TRUE(StartJob());
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob, 65536, 1);
  spooler.EndDoc(hPort);
  EXPECT_LT(outcome.cbTaken, strJob.size());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("MORE"));
}

}  // namespace
