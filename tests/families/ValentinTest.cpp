// Valentin label printers: the state words alone, and a simulated printer on a serial port behind
// the real DLL holding, stopping and passing the job.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "ValentinPrinter.h"
#include "direct/valentin/TValentinPrinterHandlerClass.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

// ParseState reads the words between the frame bytes and returns a number, writing the job text in
// every case. "Error n" gives n and a text from a table. A code missing from the table, such as
// 140, leaves "Error - ". A count too large for a SHORT is held at 32767, and "ab" gives 0. A bare
// "Error", and words it does not know, give 250. A state that starts with "Stopped" counts as
// stopped, whatever follows.
TEST(ValentinState, TheStateWordsGiveTheNumberAndTheJobText) {
  const struct {
    std::string strText;
    SHORT nNumber;
    std::wstring strJobText;
  } cases[] = {
      {"\x01#Idle\x17", 0, L""},
      {"\x01#Stopped\x17", 201, L"Paused"},
      {"\x01#Printing\x17", 202, L""},
      {"\x01#Error 35\x17", 35, L"Error - Printhead open"},
      {"\x01#Error 139\x17", 139, L"Error - Hardware error"},
      {"\x01#Error ab\x17", 0, L"Error - Online"},
      {"\x01#Error 201\x17", 201, L"Error - Stopped"},
      {"\x01#Error 140\x17", 140, L"Error - "},
      {"\x01#Error 99999999999\x17", 32767, L"Error - "},
      {"\x01#Error\x17", 250, L""},
      {"\x01#Ready\x17", 250, L""},
      {"\x01#Stopped Error 35\x17", 201, L"Paused"},
  };
  for (const auto& c : cases) {
    // The text starts as "old", so an empty expected text shows that the parse clears it rather
    // than skipping it.
    std::wstring strJobText = L"old";
    EXPECT_EQ(c.nNumber, TValentinPrinterHandlerClass::ParseState(c.strText, strJobText)) << c.strText;
    EXPECT_EQ(c.strJobText, strJobText) << c.strText;
  }
}

// The fixture swaps the default port for COM1:, putting the printer on a serial port where it is
// asked for its state.
class ValentinPrinter : public CPrintJobFixture<CValentinPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    spooler.ClosePort(hPort);
    hPort = spooler.OpenPort(L"COM1:", PRINTER, printer);
    ASSERT_NE(nullptr, hPort);
    UseLanguage(52);
  }
};

// The state number is passed into the block unchanged, and a silent printer gives
// STATUS_CODE_NO_ANSWER.
TEST_F(ValentinPrinter, TheStateIsTheStatusCode) {
  const struct {
    const char* pszState;
    LONG nCode;
  } cases[] = {{"Idle", 0}, {"Stopped", 201}, {"Printing", 202}, {"Error 35", 35}, {"Booting", 250}};
  for (const auto& c : cases) {
    printer.SetState(c.pszState);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nCode, status.nStatusCode) << c.pszState;
    EXPECT_EQ(c.nCode, status.anNativeCodes[0]) << c.pszState;
  }
  printer.SetSilent(true);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
}

// An error state ends the job before any label data is sent, and the job shows the error's text.
TEST_F(ValentinPrinter, AnErrorAbortsTheJob) {
  printer.SetState("Error 35");
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "LABELS");
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Received().find("LABELS"));
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Error - Printhead open"));
}

// The write blocks while the printer reports Stopped. A helper thread waits until the printer has
// been asked three times, up to 500 sleeps of 10 ms, and then sets Idle, which lets the write
// finish with LABELS delivered and "Paused" among the job texts.
TEST_F(ValentinPrinter, AStoppedPrinterHoldsTheJobUntilItRunsAgain) {
  printer.SetState("Stopped");
  ASSERT_TRUE(StartJob());
  std::thread release([&] {
    for (int i = 0; i < 500 && printer.Queries() < 3; ++i) Sleep(10);
    printer.SetState("Idle");
  });
  const CSpoolerStandIn::TWriteOutcome outcome =
      spooler.Write(hPort, DriverRecords::JobInformationRecord(1, 1, 0) + "LABELS", 65536);
  release.join();
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(outcome.bResult);
  EXPECT_GE(printer.Queries(), 3);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABELS"));
  // m_dwNextJob - 1 names the job that StartJob queued last.
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, m_dwNextJob - 1).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Paused"));
}

// The end of the job is not asked: a job whose end waits for a good status (check type 5) ends,
// and the end is never held by the printer's state.
TEST_F(ValentinPrinter, AJobThatWaitsAtItsEndForAGoodStatusEnds) {
  printer.SetState("Stopped");
  WaitForGoodStatusAtJobEnd(spooler, PRINTER);
  ASSERT_TRUE(StartJob());
  spooler.Write(hPort, "LABELS", 64);
  // The query count taken before the job ends must not grow while it ends.
  const int nQueries = printer.Queries();
  EXPECT_TRUE(JobEndReturnsWithin(spooler, hPort, std::chrono::seconds(20)));
  EXPECT_EQ(nQueries, printer.Queries());
}

// The fixture keeps the default port, which the test treats as a USB port.
class ValentinOnUsb : public CPrintJobFixture<CValentinPrinter> {};

// On this port the block reports STATUS_CODE_NOT_BIDIRECTIONAL without asking the printer at all.
TEST_F(ValentinOnUsb, AUsbPortNeverAsks) {
  UseLanguage(52);
  EXPECT_EQ(STATUS_CODE_NOT_BIDIRECTIONAL, Block().nStatusCode);
  EXPECT_EQ(0, printer.Queries());
}

}  // namespace
