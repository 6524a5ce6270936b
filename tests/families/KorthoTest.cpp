// Kortho printers: the batch exchange at the driver's markers through the real DLL on a simulated
// printer, and the wait for the printer's text over a fake clock.

#include "DriverRecords.h"
#include "KorthoPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/kortho/TKorthoPrinterHandlerClass.h"
#include "direct/kortho/TParseHandlerKortho.h"

#include <numeric>
#include <string>

namespace {

using namespace DriverRecords;

constexpr DWORD KORTHO = 27;

class KorthoPrinter : public CPrintJobFixture<CKorthoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(KORTHO);
  }
};

TEST_F(KorthoPrinter, TheBatchIsStartedWaitedForAndCompletedAtTheDriversMarkers) {
  for (bool bSplit : {false, true}) {
    printer.SetSplitAnswers(bSplit);
    const size_t nBefore = printer.Received().size();
    const std::string strJob = SettingsRecord(TSettings{}) + "LABEL" + JobInformationRecord(1, 1, 0) +
                               StatusRequestMarker() + DroppedMarker("") + "TAIL";
    EXPECT_TRUE(RunJob(strJob).outcome.bResult) << bSplit;
    EXPECT_EQ(std::string(CKorthoPrinter::BATCH_START) + "LABEL" + CKorthoPrinter::BATCH_COMPLETE + "TAIL",
              printer.Received().substr(nBefore))
        << bSplit;
  }
  EXPECT_EQ(2, printer.RequestCount(CKorthoPrinter::BATCH_START));
  EXPECT_EQ(2, printer.RequestCount(CKorthoPrinter::BATCH_COMPLETE));
}

class KorthoWait : public ::testing::Test {
protected:
  TTestHandler<TKorthoPrinterHandlerClass> test{KORTHO};
  CFakeSystem& System() { return *test.pSystem; }
  DWORD SleptMs() { return std::accumulate(System().m_vecSleeps.begin(), System().m_vecSleeps.end(), DWORD{0}); }
};

TEST_F(KorthoWait, ATextSplitOverTwoReadsIsFoundAndTheRestIsLeft) {
  System().m_dqReads = {{"^.2.4000"}, {"", ERROR_READ_FAULT}, {"0002OK"}, {"later"}};
  EXPECT_TRUE(test.pHandler->WaitForText("^.2.40000002OK"));
  EXPECT_EQ(1u, System().m_dqReads.size());
}

TEST_F(KorthoWait, TheWaitEndsAfterFiveSecondsOrAFullBuffer) {
  EXPECT_FALSE(test.pHandler->WaitForText("^.2.40000002OK"));
  EXPECT_GE(SleptMs(), TKorthoPrinterHandlerClass::WAIT_MS);
  EXPECT_LT(SleptMs(), TKorthoPrinterHandlerClass::WAIT_MS + 100);

  // Other text fills the buffer's 4095 bytes: the fifth read takes only what is left of it.
  System().m_vecSleeps.clear();
  for (int i = 0; i < 6; ++i) System().m_dqReads.push_back({std::string(1000, 'x')});
  EXPECT_FALSE(test.pHandler->WaitForText("^.2.40000002OK"));
  ASSERT_EQ(2u, System().m_dqReads.size());
  EXPECT_EQ(905u, System().m_dqReads.front().strBytes.size());
  EXPECT_EQ(0u, SleptMs());
}

// The print-complete wait sends nothing, and a printer that never answers holds the job data up
// only for the wait: the data go on.
TEST_F(KorthoWait, ThePrintCompleteWaitSendsNothingAndTheDataGoOnWithoutAnAnswer) {
  EXPECT_EQ(1u, test.pHandler->HandleDriverCommand(TParseHandlerKortho::FUNCTION_PRINT_COMPLETE, 0));
  EXPECT_EQ("", System().m_strWritten);
  EXPECT_GE(SleptMs(), TKorthoPrinterHandlerClass::WAIT_MS);
}

}  // namespace
