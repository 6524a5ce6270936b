// Toshiba TEC label printers: the status frame's reader at unit level, and a simulated printer
// behind the real DLL for the code table, the block and the verdict on running jobs.

#include "DriverRecords.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "ToshibaTECPrinter.h"
#include "direct/toshibatec/CToshibaTECPortReader.h"
#include "direct/toshibatec/TToshibaTECPrinterHandlerClass.h"

namespace {

using namespace DriverRecords;

// The reader is handed raw bytes and reports the code of a whole status frame, or nothing. A frame
// cut to 12 bytes is not enough. Noise around a frame does not hide it. A broken frame behind a
// good one leaves the good one standing. Of two whole frames, the later one wins: "04" then "15"
// gives "15".
TEST(ToshibaTECReader, TheLastWholeFrameGivesItsTwoCodeCharacters) {
  CFakeSystem system;
  CToshibaTECPortReader reader(&system, nullptr, nullptr);
  const std::string strFrame15 = CToshibaTECPrinter::StatusFrame("15");
  std::string strNotAFrame = CToshibaTECPrinter::StatusFrame("28");
  // With index 4 changed, the second part no longer counts as a frame, so the reader has to fall
  // back on the valid frame before it.
  strNotAFrame[4] = '2';  // the byte after the code must be '1'
  const struct {
    std::string strReceived;
    bool bComplete;
    std::string strCode;
  } cases[] = {
      {strFrame15, true, "15"},
      {strFrame15.substr(0, 12), false, ""},
      {"xx" + strFrame15 + "x", true, "15"},
      {strFrame15 + strNotAFrame, true, "15"},  // an earlier valid frame is found instead
      {CToshibaTECPrinter::StatusFrame("04") + strFrame15, true, "15"},
  };
  for (const auto& c : cases) {
    // An empty optional means no complete frame was found; a value holds just the two code
    // characters.
    const std::optional<std::string> frame = ReaderFrame(reader, c.strReceived);
    EXPECT_EQ(c.bComplete, frame.has_value()) << c.strReceived;
    if (frame) {
      EXPECT_EQ(c.strCode, *frame);
    }
  }
}

// An exchange takes two calls. The first call writes the query and returns 1 with -1 as its
// status, because no reply has been read yet. The second call reads the reply, returns 0 and gives
// the decoded number, so code "27" becomes 15.
TEST(ToshibaTECHandler, OneCallIsOneReadRoundAndAnUnfinishedQueryIsNotAnswered) {
  TTestHandler<TToshibaTECPrinterHandlerClass> test(67);
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(1u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 67, 5));
  // The DWORD holds all bits set, which reads as -1 once cast to LONG.
  EXPECT_EQ(-1, static_cast<LONG>(dwStatus));
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_EQ("{WS|}\r\n", test.pSystem->m_strWritten);

  // The reply comes in the next round of the same exchange.
  test.pSystem->m_dqReads = {{CToshibaTECPrinter::StatusFrame("27")}};
  // The written text is unchanged after this call, so the second round only reads and sends no new
  // query.
  EXPECT_EQ(0u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 67, 5));
  EXPECT_EQ(15u, dwStatus);
  EXPECT_EQ(15, status.anNativeCodes[0]);
  EXPECT_EQ("{WS|}\r\n", test.pSystem->m_strWritten);
}

// A failed write during a job poll returns 0 and sets ERROR_WRITE_FAULT as the last error. The
// result is cleared from 7 to 0, and both codes become -1. The activity stays ACTIVITY_WRITING, so
// a lost poll does not stop the job on its own.
TEST(ToshibaTECHandler, AJobTimePollThatCannotWriteMarksTheBlockAndLeavesTheStateWord) {
  TTestHandler<TToshibaTECPrinterHandlerClass> test(67);
  test.pSystem->m_bWriteFails = true;
  TPrinterStatus status{};
  DWORD dwActivity = ACTIVITY_WRITING, dwResult = 7;
  EXPECT_EQ(0u, test.pHandler->RequestStatus(&status, 67, &dwActivity, 1, &dwResult));
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), GetLastError());
  EXPECT_EQ(0u, dwResult);
  EXPECT_EQ(static_cast<DWORD>(ACTIVITY_WRITING), dwActivity);
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

// Each row gives the status number, the done flag and whether the activity turns to
// ACTIVITY_PRINTER_ERROR. Code 28 clears done without stopping, so the job waits. Codes 3 and 99
// are not in the table, and both give 100 and stop.
TEST(ToshibaTECHandler, TheCodesRowGivesTheStatusAndTheVerdict) {
  TTestHandler<TToshibaTECPrinterHandlerClass> test(67);
  const struct {
    int nCode;
    LONG nStatus;
    DWORD dwDone;
    bool bStops;
  } cases[] = {
      {0, 0, 1, false},   {2, -3, 1, false},  {15, 10, 0, true},  {19, 13, 1, false}, {28, 16, 0, false},
      {27, 15, 1, false}, {29, 17, 1, false}, {30, 22, 0, true},  {45, 32, 0, false}, {65, 30, 0, true},
      {3, 100, 0, true},  {99, 100, 0, true},
  };
  for (const auto& c : cases) {
    TPrinterStatus status{};
    // Both values start as something other than what any row expects, so each check shows the
    // decode wrote the value or left it alone.
    DWORD dwDone = 7, dwActivity = ACTIVITY_WRITING;
    test.pHandler->DecodeStatus(c.nCode, &status, dwDone, &dwActivity);
    EXPECT_EQ(c.nStatus, status.nStatusCode) << c.nCode;
    EXPECT_EQ(c.nStatus, status.anNativeCodes[0]) << c.nCode;
    EXPECT_EQ(c.dwDone, dwDone) << c.nCode;
    EXPECT_EQ(c.bStops ? ACTIVITY_PRINTER_ERROR : ACTIVITY_WRITING, dwActivity) << c.nCode;
  }
}

class ToshibaTECPrinter : public CPrintJobFixture<CToshibaTECPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(67);
  }
};

// A code with a leading blank, " 9", still decodes, to 8, rather than landing on 100 as an unknown
// code does. Each Block() call sends exactly one query, so the request count equals the number of
// cases.
TEST_F(ToshibaTECPrinter, TheCodeGivesTheStatusNumber) {
  const struct {
    std::string strCode;
    LONG nStatus;
  } cases[] = {{"00", 0}, {"02", -3}, {"15", 10}, {"27", 15}, {"28", 16}, {"29", 17}, {"03", 100}, {"65", 30}, {" 9", 8}};
  for (const auto& c : cases) {
    printer.SetCodeCharacters(c.strCode);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nStatus, status.nStatusCode) << c.strCode;
    EXPECT_EQ(c.nStatus, status.anNativeCodes[0]) << c.strCode;
  }
  EXPECT_EQ(static_cast<int>(std::size(cases)), printer.Requests());
  EXPECT_EQ("{WS|}\r\n", printer.Received().substr(0, 7));
}

TEST_F(ToshibaTECPrinter, AFailingWriteGivesMinusOne) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

// WAITS means the write reports success but LABEL never reaches the printer, as for code 28.
// GOES_ON delivers it. STOPS fails the write with ERROR_WRITE_FAULT. Codes 28 and 29 share a text
// but differ in outcome, so the text alone does not decide.
TEST_F(ToshibaTECPrinter, TheRowsEffectDecidesWhetherTheJobGoesOn) {
  enum EOutcome { GOES_ON, WAITS, STOPS };
  const struct {
    int nCode;
    std::wstring strText;
    EOutcome eOutcome;
  } cases[] = {
      {0, L"Printing", GOES_ON},
      {15, L"Error - Head opened", STOPS},
      {28, L"Warning - Ribbon near end", WAITS},
      {29, L"Warning - Ribbon near end", GOES_ON},
      {30, L"Error - Stackwe overflow", STOPS},
      {3, L"Error - Unknown error: 3", STOPS},
  };
  for (const auto& c : cases) {
    printer.SetCode(c.nCode);
    const DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    const std::string strJob = SettingsRecord({}) + "LABEL";
    const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob, 65536, 2);
    spooler.EndDoc(hPort);
    EXPECT_EQ(c.eOutcome != STOPS, outcome.bResult != FALSE) << c.nCode;
    if (c.eOutcome == STOPS) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError) << c.nCode;
    }
    // Only a job that goes on puts LABEL into the printer's last document.
    EXPECT_EQ(c.eOutcome == GOES_ON, printer.Documents().back().strData.find("LABEL") != std::string::npos) << c.nCode;
    // The job's last status text is the one its code's row gives, or an "Unknown error" text
    // carrying the code.
    EXPECT_EQ(c.strText, spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts.back()) << c.nCode;
  }
}

}  // namespace
