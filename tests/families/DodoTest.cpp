// Dodo label printers: the host status reply's decoding at unit level, and a simulated printer
// behind the real DLL for the block and for jobs, which only the job-information record asks.

#include "DodoPrinter.h"
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/dodo/TDodoPrinterHandlerClass.h"

#include <vector>

namespace {

using namespace DriverRecords;

// Frames one host status line between the STX (0x02) and ETX (0x03) control bytes, followed by CR
// LF, the form that ParseHostStatus and IsHostStatus split on.
std::string Line(const std::string& strFields) { return "\x02" + strFields + "\x03\r\n"; }
// The first and second lines with every flag field at 0; each case copies one of them and sets
// single fields to 1, so a code can only come from the field that was changed.
const std::string CLEAR_FIRST = "030,0,0,1245,000,0,0,0,000,0,0,0";
const std::string CLEAR_SECOND = "001,0,0,0,0,2,4,0,00000000,1,000";
const std::string THIRD = "1234,0";

// Each case holds a raw reply, the native codes expected in order, and the text. Traced from the
// first case: field 1 of the first line gives 112 ("Tape is out") and field 2 gives 1 ("Printer is
// paused"), and the text takes the "Error" prefix.
TEST(DodoHostStatus, TheSetFlagsOfTheLastThreeLinesGiveNumbersAndText) {
  const struct {
    std::string strReply;
    std::vector<SHORT> vecNumbers;
    std::wstring strText;
  } cases[] = {
      {Line("030,1,1,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_SECOND) + Line(THIRD), {112, 1},
       L"Error - Tape is out, Printer is paused"},
      {Line("030,0,1,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_SECOND) + Line(THIRD), {1}, L"Warning - Printer is paused"},
      {Line("030,0,0,1245,000,0,0,0,000,0,1,0") + Line(CLEAR_SECOND) + Line(THIRD), {108},
       L"Warning - Under temperature"},
      {Line(CLEAR_FIRST) + Line("001,0,1,1,0,2,4,0,00000000,1,000") + Line(THIRD), {110, 111},
       L"Error - Head is up, Ribbon is out"},
      {Line("030,,1,0,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_SECOND) + Line(THIRD), {112},
       L"Error - Tape is out"},  // an empty field shifts the rest down
      {Line("030,1,0,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_FIRST) + Line(CLEAR_SECOND) + Line(THIRD), {},
       L"Printing"},  // four lines: the last three count
      {Line("030,1,1,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_SECOND), {}, L"Printing"},
      {"", {}, L"Printing"},
  };
  // A fresh zeroed status for each case, so any nonzero code can only come from that reply.
  for (const auto& c : cases) {
    TPrinterStatus status{};
    EXPECT_EQ(c.strText, TDodoPrinterHandlerClass::ParseHostStatus(c.strReply.c_str(), &status)) << c.strReply;
    // The loop runs to size() inclusive, so the slot after the last expected code must still be 0;
    // this also checks that no extra code is written, and for an empty list it checks slot 0.
    for (size_t i = 0; i <= c.vecNumbers.size(); ++i)
      EXPECT_EQ(i < c.vecNumbers.size() ? c.vecNumbers[i] : 0, status.anNativeCodes[i]) << c.strReply << " " << i;
  }
}

// Only a reply in the host status form says anything of the printer; other bytes never read as
// "Printing".
TEST(DodoHostStatus, OnlyThreeLinesOfNumbersAreAHostStatus) {
  // A reply counts only if it is at least three framed lines whose first two hold numeric fields;
  // the third line may be any text, as the second case shows.
  const struct {
    std::string strReply;
    bool bHostStatus;
  } cases[] = {
      {Line(CLEAR_FIRST) + Line(CLEAR_SECOND) + Line(THIRD), true},
      {Line("030,1,1,1245,000,0,0,0,000,0,0,0") + Line(CLEAR_SECOND) + Line("any text"), true},
      {Line(CLEAR_FIRST) + Line(CLEAR_SECOND), false},
      {Line("030,0,x,1245") + Line(CLEAR_SECOND) + Line(THIRD), false},
      {std::string(76, 'A'), false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bHostStatus, TDodoPrinterHandlerClass::IsHostStatus(c.strReply.c_str())) << c.strReply;
}

// Outside a job-information record, RequestStatus sends nothing in every mode tried. It copies the
// handler's stored status over the caller's (the 555 is overwritten), reports 1 in both the return
// value and the result, and leaves the activity word as ACTIVITY_WRITING.
TEST(DodoHandler, OutsideTheJobInformationRecordTheStoredStatusAnswersAndTheStateWordStays) {
  TTestHandler<TDodoPrinterHandlerClass> test(62);
  for (BYTE nMode : {0, 1, 3, 4}) {
    TPrinterStatus status{};
    status.nStatusCode = 555;
    DWORD dwActivity = ACTIVITY_WRITING, dwResult = 0;
    EXPECT_EQ(1u, test.pHandler->RequestStatus(&status, 62, &dwActivity, nMode, &dwResult));
    EXPECT_EQ(1u, dwResult);
    EXPECT_EQ(static_cast<DWORD>(ACTIVITY_WRITING), dwActivity);
    EXPECT_EQ(test.pHandler->PrinterStatus().nStatusCode, status.nStatusCode);
  }
  EXPECT_EQ("", test.pSystem->m_strWritten);
}

// Each test here drives the simulated Dodo printer through the DLL on language 62.
class DodoPrinter : public CPrintJobFixture<CDodoPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(62);
  }
  // The last status text the spooler model recorded for the job.
  std::wstring LastText(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts.back(); }
};

// Fields 2 and 3 of the printer's second line give 110 and 111; the block's code is the first of
// them. Each Block() sends one "^HS" query, hence two in all.
TEST_F(DodoPrinter, TheBlockCarriesTheFirstMessagesNumber) {
  EXPECT_EQ(0, Block().nStatusCode);
  printer.SetField(1, 2, "1");
  printer.SetField(1, 3, "1");
  const TPrinterStatus status = Block();
  EXPECT_EQ(110, status.nStatusCode);
  EXPECT_EQ(110, status.anNativeCodes[0]);
  EXPECT_EQ(111, status.anNativeCodes[1]);
  EXPECT_EQ("^HS\r\n^HS\r\n", printer.Received());
}

// A write that fails before the query goes out puts -1 in both the code and the first native code.
TEST_F(DodoPrinter, AFailingWriteGivesMinusOne) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

// Field 1 of the first line is the tape-out flag. The job-information record triggers the query,
// and tape out fails the write with ERROR_WRITE_FAULT. LABEL-1, written before the record, reaches
// the printer, while LABEL-2 never does.
TEST_F(DodoPrinter, OnlyTheJobInformationRecordAsksAndTapeOutStopsTheJob) {
  printer.SetField(0, 1, "1");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, SettingsRecord({}) + "LABEL-1").bResult);
  EXPECT_EQ(0, printer.Requests());  // the settings record asks nothing
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, JobInformationRecord(1, 1, 0) + "LABEL-2");
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  EXPECT_LE(1, printer.Requests());
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL-1"));
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL-2"));
  EXPECT_EQ(L"Error - Tape is out", LastText(dwJobId));
}

// Field 2 of the first line is the pause flag. With at most two empty offers the write returns
// with only part of the job taken, and the job shows the paused warning. Once the flag is cleared,
// the rest is written from cbTaken onward.
TEST_F(DodoPrinter, APausedPrinterHoldsTheJobUntilItGoesOn) {
  printer.SetField(0, 2, "1");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const std::string strJob = SettingsRecord({}) + JobInformationRecord(1, 1, 0) + "LABEL";
  const CSpoolerStandIn::TWriteOutcome held = spooler.Write(hPort, strJob, 65536, 2);
  EXPECT_TRUE(held.bResult);
  EXPECT_LT(held.cbTaken, strJob.size());
  EXPECT_EQ(L"Warning - Printer is paused", LastText(dwJobId));

  printer.SetField(0, 2, "0");
  EXPECT_TRUE(spooler.Write(hPort, strJob.substr(held.cbTaken)).bResult);
  spooler.EndDoc(hPort);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(L"Printing", LastText(dwJobId));
}

}  // namespace
