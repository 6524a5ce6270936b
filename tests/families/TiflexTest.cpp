// Tiflex print stations: the status document alone, and a simulated station on a network port
// behind the real DLL.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TiflexPrinter.h"
#include "direct/tiflex/TTiflexPrinterHandlerClass.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Tests Tiflex status handling in two ways: ParseDocument is fed XML status documents directly,
// and a simulated station sits behind the DLL for status blocks and jobs. ParseDocument writes one
// number per error, warning or info item into the status's wide slots in document order, and
// InkLevel items also set awLevels, so InkLevel1 lands in awLevels[6]. Slots reads the first slots
// back for comparison. The TiflexPrinter fixture reopens its port as LAN_1 before each test, while
// TiflexOnUsb keeps the base fixture's port and expects no query at all.
std::vector<WORD> Slots(const TPrinterStatus& status, size_t nCount) {
  std::vector<WORD> vecSlots;
  // WideSlot takes a non-const status, hence the const_cast.
  for (size_t i = 0; i < nCount; ++i) vecSlots.push_back(CStatusBlockWriter::WideSlot(const_cast<TPrinterStatus&>(status), i));
  return vecSlots;
}

TEST(TiflexDocument, ItemsFillTheSlotsInOrderAndTheInkLevelsTheirWords) {
  const struct {
    std::string strDocument;
    std::vector<WORD> vecSlots;
    WORD wLevel7, wLevel8;
  } cases[] = {
      {R"(<Root><Errors num="1"><E id="OutOfInk2"/></Errors><Info num="1"><I id="InkLevel1" desc="55"/></Info></Root>)",
       {7, 0}, 55, 0},
      // Errors with num 0 are passed over; Info is read whatever its num.
      {R"(<Root><Errors num="0"><E id="OutOfInk1"/></Errors><Warnings num="2"><W id="InkLevelLow1"/><W id="x"/></Warnings>)"
       R"(<Info num="0"><I id="Purging2"/><I id="InkLevel2" desc="80"/></Info></Root>)",
       {11, 0, 23, 0}, 0, 80},
      // A hexadecimal count, an unknown name, and an element of another name.
      {R"(<Root><Other/><Errors num="0x2"><E id="BoardNotConnected1"/><E id="Nope"/></Errors></Root>)", {1, 0, 0}, 0, 0},
      {R"(<Root><Errors num="-0x1"><E id="OutOfInk1"/></Errors></Root>)", {0, 0}, 0, 0},
  };
  // In the second case the items in order give InkLevelLow1 11, "x" 0, Purging2 23 and InkLevel2
  // 0, and InkLevel2's desc of 80 goes into the eighth level.
  for (const auto& c : cases) {
    TPrinterStatus status{};
    // The 99 is placed first so each case shows whether a successful parse leaves earlier contents
    // behind.
    status.anNativeCodes[0] = 99;
    ASSERT_TRUE(TTiflexPrinterHandlerClass::ParseDocument(c.strDocument, status)) << c.strDocument;
    EXPECT_EQ(c.vecSlots, Slots(status, c.vecSlots.size())) << c.strDocument;
    EXPECT_EQ(c.wLevel7, status.awLevels[6]) << c.strDocument;
    EXPECT_EQ(c.wLevel8, status.awLevels[7]) << c.strDocument;
  }
}

TEST(TiflexDocument, MoreThanTwentyItemsStopAtTheLastSlotAndNoRootChangesNothing) {
  std::string strDocument = R"(<Root><Warnings num="25">)";
  for (int i = 0; i < 25; ++i) strDocument += R"(<W id="InkLevelHigh2"/>)";
  strDocument += R"(</Warnings><Info><I id="InkLevel1" desc="12"/></Info></Root>)";
  TPrinterStatus status{};
  ASSERT_TRUE(TTiflexPrinterHandlerClass::ParseDocument(strDocument, status));
  // Only 18 slots are compared, because the slots further on are where the ink levels checked
  // below are stored.
  EXPECT_EQ(std::vector<WORD>(18, 14), Slots(status, 18));
  EXPECT_EQ(12, status.awLevels[6]);  // the ink level overwrites the item there
  EXPECT_EQ(14, status.awLevels[7]);

  TPrinterStatus untouched{};
  untouched.anNativeCodes[0] = 5;
  // A document without a Root element makes the parse return false and leaves the status as it
  // was.
  EXPECT_FALSE(TTiflexPrinterHandlerClass::ParseDocument("<Status/>", untouched));
  EXPECT_EQ(5, untouched.anNativeCodes[0]);
}

TEST(TiflexDocument, OnlyErrorItemsHaveAJobText) {
  // 7 is an error item's number and 11 a warning's from the cases above, so only 7 has a text.
  EXPECT_STREQ(L"The print station 2 is out of ink", TTiflexPrinterHandlerClass::ErrorText(7));
  EXPECT_EQ(nullptr, TTiflexPrinterHandlerClass::ErrorText(11));
  EXPECT_EQ(nullptr, TTiflexPrinterHandlerClass::ErrorText(0));
  EXPECT_EQ(nullptr, TTiflexPrinterHandlerClass::ErrorText(25));
}

class TiflexPrinter : public CPrintJobFixture<CTiflexPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    // Closes the base fixture's port and reopens it under a LAN name, so the handler treats it as
    // a network port and sends queries.
    spooler.ClosePort(hPort);
    hPort = spooler.OpenPort(L"LAN_1", PRINTER, printer);
    ASSERT_NE(nullptr, hPort);
    UseLanguage(59);
  }
};

TEST_F(TiflexPrinter, AnOutOfInkStationGivesItsNumberTextAndInkLevel) {
  printer.SetItems({"OutOfInk2"}, {}, R"(<Item id="InkLevel1" desc="55"/>)");
  const TPrinterStatus status = Block();
  EXPECT_EQ(7, status.nStatusCode);
  EXPECT_EQ(7, status.anNativeCodes[0]);
  EXPECT_EQ(55, status.awLevels[6]);
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "LABELS");
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"The print station 2 is out of ink"));
  // The Block call and the job together account for the two queries.
  EXPECT_EQ(2, printer.Queries());
}

TEST_F(TiflexPrinter, AFailingWriteAbortsTheJob) {
  // Fails far more writes than the job makes, so every one of its writes fails.
  printer.FailNextWrites(1000, ERROR_GEN_FAILURE);
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "LABELS");
  EXPECT_FALSE(run.outcome.bResult);
  // Writes are restored first so the status query that follows can succeed and report code 0.
  printer.FailNextWrites(0, 0);
  EXPECT_EQ(std::string::npos, printer.Received().find("LABELS"));
  const TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);
}

// The end of the job is not asked: a job whose end waits for a good status (check type 5) ends,
// and the end is never held by the printer's state.
TEST_F(TiflexPrinter, AJobThatWaitsAtItsEndForAGoodStatusEnds) {
  printer.SetItems({"OutOfInk1"}, {}, "");
  WaitForGoodStatusAtJobEnd(spooler, PRINTER);
  ASSERT_TRUE(StartJob());
  spooler.Write(hPort, "LABELS", 64);
  // Counted after the data is written, so the comparison below covers only the job's end.
  const int nQueries = printer.Queries();
  EXPECT_TRUE(JobEndReturnsWithin(spooler, hPort, std::chrono::seconds(20)));
  EXPECT_EQ(nQueries, printer.Queries());
}

TEST_F(TiflexPrinter, ASilentStationIsNotReached) {
  // A silent station puts STATUS_CODE_NO_ANSWER in both the code and the first native number.
  printer.SetSilent(true);
  const TPrinterStatus status = Block();
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]);
}

// With no SetUp override the port stays the base fixture's, so the language is chosen inside the
// test.
class TiflexOnUsb : public CPrintJobFixture<CTiflexPrinter> {};

TEST_F(TiflexOnUsb, APortOtherThanTheNetworkNeverAsks) {
  UseLanguage(59);
  const TPrinterStatus status = Block();
  EXPECT_EQ(STATUS_CODE_NOT_BIDIRECTIONAL, status.nStatusCode);
  EXPECT_EQ(0, printer.Queries());
}

}  // namespace
