// The direct-query families behind the real DLL, on a printer that is not there: the block and the
// JSON report both say it was not reached, never "ready" or "ok". The families without a status
// query ask nothing at all.

#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TSCPrinter.h"

namespace {

// A printer without any answer rule: every request goes unanswered, or its reads fail.
class DirectQuery : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  // The overall status of the full report.
  std::wstring OverallStatus() { return ::OverallStatus(spooler, hPort, FULL_STATUS); }
};

// TSC (45, 72), Brother (69), EasyPlug (18), MPCL (64), Imaje (8, 9), Clarity (41, 53, 54, 60, 61, 73,
// 77), Leonardo (43), Cab (10, 11, 57), Datamax (14, 19), Toshiba TEC (67), Dodo (62), Macsa (35),
// Domino A (42, 66, 68), Keyence (71), Ultimate (74), Weber Bluhm (49). Reiner (36) asks at most every
// ten seconds, so its first status query answers the stored block; its tests hold it to -1 on its own.
const DWORD DIRECT_QUERY_LANGUAGES[] = {45, 72, 69, 18, 64, 8, 9, 41, 53, 54, 60, 61, 73, 77, 43, 10, 11, 57, 14, 19, 67, 62, 35, 42, 66, 68, 71, 74, 49};

TEST_F(DirectQuery, APrinterWhoseReadsFailIsNotReachedInTheBlockAndTheReport) {
  for (DWORD dwLanguage : DIRECT_QUERY_LANGUAGES) {
    UseLanguage(dwLanguage);
    printer.FailNextReads(1000, ERROR_GEN_FAILURE);
    const TPrinterStatus status = Block();
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode) << dwLanguage;
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]) << dwLanguage;
    EXPECT_EQ(L"error", OverallStatus()) << dwLanguage;
    printer.FailNextReads(0, 0);
  }
}

// The families that take one step per status query do not wait for a silent printer.
TEST_F(DirectQuery, ASilentPrinterIsNotReachedAfterOneStep) {
  for (DWORD dwLanguage : {45u, 72u, 69u, 67u, 35u, 71u, 74u}) {
    UseLanguage(dwLanguage);
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode) << dwLanguage;
    EXPECT_EQ(L"error", OverallStatus()) << dwLanguage;
  }
}

// Mectec (20), Leibinger (26), Kortho (27) and Hitachi on its serial protocol (31) have no status
// query: nothing is sent, and the block and the report say what an empty block says, 0 and "ok".
TEST_F(DirectQuery, TheFamiliesWithoutAStatusQueryAskNothingAndAnswerZero) {
  for (DWORD dwLanguage : {20u, 26u, 27u, 31u}) {
    UseLanguage(dwLanguage);
    const TPrinterStatus status = Block();
    EXPECT_EQ(0, status.nStatusCode) << dwLanguage;
    EXPECT_EQ(0, status.anNativeCodes[0]) << dwLanguage;
    EXPECT_EQ(L"ok", OverallStatus()) << dwLanguage;
    EXPECT_EQ("", printer.Received()) << dwLanguage;
  }
}

class TSCPrinterSilence : public CPrintJobFixture<CTSCPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(45);
  }
};

// An unanswered query is dropped: the next query asks again instead of reading on.
TEST_F(TSCPrinterSilence, TheNextQueryAsksAgain) {
  printer.SetStatusByte(0x01);
  printer.SetSilent(true);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
  EXPECT_EQ(1, printer.Queries());
  printer.SetSilent(false);
  EXPECT_EQ(1, Block().nStatusCode);
  EXPECT_EQ(2, printer.Queries());
}

}  // namespace
