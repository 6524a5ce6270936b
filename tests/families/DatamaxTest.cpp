// Datamax label printers: the flag reply's framing and decoding at unit level, and a simulated
// printer behind the real DLL for the requests of both languages and for jobs.

#include "DatamaxPrinter.h"
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "PrintJobFixture.h"
#include "StatusApplication.h"
#include "TestHandler.h"
#include "direct/datamax/CDatamaxPortReader.h"
#include "direct/datamax/TDatamaxPrinterHandlerClass.h"

#include <vector>

namespace {

using namespace DriverRecords;
using EVerdict = TDatamaxPrinterHandlerClass::EVerdict;

// What Frame reports: whether CustomCheckFunction found a whole reply, and the received bytes
// between the reader's two frame bounds.
struct TFramed {
  bool bComplete;
  std::string strFrame;
};

// The third argument is passed as -1. The bounds are read even when no whole reply was found, and
// the incomplete cases below expect them to cover all received bytes then, so an incomplete read
// leaves its bytes in the frame.
TFramed Frame(CDatamaxPortReader& reader, const std::string& strReceived) {
  const bool bComplete =
      reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(strReceived.data()), static_cast<int>(strReceived.size()), -1);
  return {bComplete, strReceived.substr(reader.m_nFrameStart, reader.m_nFrameEnd - reader.m_nFrameStart)};
}

// A reply is a group of eight flags, or seven flags, a colon and a second group of eight, closed
// by a carriage return. Bytes before the first flag and after the carriage return stay outside the
// frame. Of two whole replies the later one is taken. Six flags make no group. The reader is
// reused across cases, so each call must set both bounds anew.
TEST(DatamaxReader, FindsTheLastWholeReplyInTheReceivedBytes) {
  CFakeSystem system;
  CDatamaxPortReader reader(&system, nullptr, nullptr);
  const struct {
    std::string strReceived;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"NNNNNNY:NNNNNNNN\r", true, "NNNNNNY:NNNNNNNN\r"},  // seven flags, then eight
      {"NNNYNNNN\r", true, "NNNYNNNN\r"},
      {"\x06xNNNYNNNN:NNNNNNNN\r\n", true, "NNNYNNNN:NNNNNNNN\r"},
      {"NNNNNNNN:NNNNNNNN\rYNNNNNNN:NNNNNNNN\r", true, "YNNNNNNN:NNNNNNNN\r"},  // two replies: the later
      {"NNNNNNY:NNNNN", false, "NNNNNNY:NNNNN"},  // the first part of a split reply
      {"NNNNNN\r", false, "NNNNNN\r"},           // six flags are no group
      {"N", false, "N"},
  };
  for (const auto& c : cases) {
    const TFramed framed = Frame(reader, c.strReceived);
    EXPECT_EQ(c.bComplete, framed.bComplete) << c.strReceived;
    EXPECT_EQ(c.strFrame, framed.strFrame) << c.strReceived;
  }
}

// ParseFlags returns the verdict and fills both the text and the block. In these cases the first
// number is also the status code, and error numbers come before warning numbers. Any error gives
// Abort, and a pause without an error gives Wait. A reply with no flag raised reads as Printing
// with code 0. In the seven-flag case the N put in front moves the Y to the eighth place of the
// group, which gives 7.
TEST(DatamaxFlags, TheRaisedFlagsGiveNumbersTextAndVerdict) {
  const struct {
    std::string strReply;
    std::vector<SHORT> vecNumbers;
    std::wstring strText;
    EVerdict eVerdict;
  } cases[] = {
      {"NNNYNNNN\r", {4}, L"Printing", EVerdict::GoOn},
      {"NNNNNNY:NNNNNNNN\r", {7}, L"Error - Rewinder fault", EVerdict::Abort},  // an N goes in front
      {"NYNNNNNN:NYNNNNNN\r", {2}, L"Error - Printer out of media", EVerdict::Abort},
      {"NNNNNYNN\r", {1}, L"Printing - Paused", EVerdict::Wait},
      {"NNNYYNNN\r", {4, 13}, L"Printing, Printing", EVerdict::GoOn},
      {"YNNNNNYN:NNNNNYNN\r", {12, 5, 6}, L"Warning - Ribbon low, Label not removed, Processing", EVerdict::GoOn},
      {"NNNNNYNN:NNNNNYNN\r", {12, 1}, L"Warning - Ribbon low, Paused", EVerdict::Wait},
      {"NNNNNNNN:NNNNNNNN\r", {}, L"Printing", EVerdict::GoOn},
  };
  for (const auto& c : cases) {
    TPrinterStatus status{};
    std::wstring strText;
    EXPECT_EQ(c.eVerdict, TDatamaxPrinterHandlerClass::ParseFlags(c.strReply, &status, strText)) << c.strReply;
    EXPECT_EQ(c.strText, strText) << c.strReply;
    EXPECT_EQ(c.vecNumbers.empty() ? 0 : c.vecNumbers[0], status.nStatusCode) << c.strReply;
    // The loop runs one past the last expected number to check that the next slot is still 0. For
    // the empty case that is slot 0.
    for (size_t i = 0; i <= c.vecNumbers.size(); ++i)
      EXPECT_EQ(i < c.vecNumbers.size() ? c.vecNumbers[i] : 0, status.anNativeCodes[i]) << c.strReply << " " << i;
  }
}

// Thirteen flags are raised but only twelve numbers are kept, so the Paused flag's 1 at the end is
// dropped. The text still names all thirteen, in the same order as the numbers.
TEST(DatamaxFlags, AllFlagsRaisedListTwelveNumbersButEveryText) {
  TPrinterStatus status{};
  std::wstring strText;
  EXPECT_EQ(EVerdict::Abort, TDatamaxPrinterHandlerClass::ParseFlags("YYYYYYYY:YYYYYYYY\r", &status, strText));
  EXPECT_EQ(L"Error - Printer out of media, Print head open, Media not detected, Ribbon saver malfunction, "
            L"Printer out of ribbon or no ribbon installed, Cutter jammed, Rewinder fault, Ribbon low, Printing, "
            L"Label not removed, Processing, Printing, Paused",
            strText);
  const SHORT anExpected[] = {2, 10, 11, 9, 3, 8, 7, 12, 4, 5, 6, 13};
  for (size_t i = 0; i < std::size(anExpected); ++i) EXPECT_EQ(anExpected[i], status.anNativeCodes[i]) << i;
  EXPECT_EQ(0, status.awLevels[0]);  // the thirteenth number has no slot
  // The status code is the first listed number: 2, for Printer out of media.
  EXPECT_EQ(2, status.nStatusCode);
}

// Seven flags with no colon and no second group: the block gets -1 in the status code and in the
// first slot, the text stays empty, and the job is stopped.
TEST(DatamaxFlags, AReplyTooShortForTheFlagsStopsTheJob) {
  TPrinterStatus status{};
  std::wstring strText;
  EXPECT_EQ(EVerdict::Abort, TDatamaxPrinterHandlerClass::ParseFlags("NNNNNNN\r", &status, strText));
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_EQ(L"", strText);
}

// Language 14 writes the A request. Its reply arrives in two reads of six and twelve bytes that
// join to NNNNNNNY:NNNNNNNN and a carriage return, which gives 7 for the rewinder fault.
TEST(DatamaxHandler, AnEarlierReplyNeverAnswersANewRequest) {
  TTestHandler<TDatamaxPrinterHandlerClass> test(14);
  test.pSystem->m_dqReads = {{"NNNNNN"}, {"NY:NNNNNNNN\r"}};  // one reply, split over two reads
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(1u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 14, 5));
  EXPECT_EQ(7u, dwStatus);
  EXPECT_EQ("\x01" "A\r\n", test.pSystem->m_strWritten);

  // The next request gets only the start of a reply: it is not complete, whatever came before.
  test.pSystem->m_dqReads = {{"NNNYNN"}};
  // dwDone starts at 7, so the 0 afterwards shows that PollStatus wrote 0 for the partial reply.
  DWORD dwDone = 7;
  EXPECT_EQ(1u, test.pHandler->PollStatus(&status, dwDone, 19, nullptr));
  EXPECT_EQ(0u, dwDone);
  // Language 19 sends the shorter a request, which is appended after the first request.
  EXPECT_EQ("\x01" "A\r\n\x01" "a", test.pSystem->m_strWritten);
}

// On a FILE: port no request is written, and both the returned status and the first slot are -10.
TEST(DatamaxHandler, APortThatCannotAnswerGivesMinusTen) {
  TTestHandler<TDatamaxPrinterHandlerClass> test(14, L"FILE:");
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(1u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 14, 5));
  EXPECT_EQ(-10, static_cast<LONG>(dwStatus));
  EXPECT_EQ(-10, status.anNativeCodes[0]);
  EXPECT_EQ("", test.pSystem->m_strWritten);
}

class DatamaxPrinter : public CPrintJobFixture<CDatamaxPrinter> {
protected:
  // Language 14 is chosen only after the base setup has run.
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(14);
  }
  // The status texts the spooler model recorded for the job; the tests read the last one as the
  // current text.
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(strPrinter, dwJobId).vecStatusTexts; }
};

// The simulated printer's flag 12 comes back in the block as number 10. After the switch to
// language 19 with every flag lowered, the code is 0. Each language's request is counted once on
// the printer.
TEST_F(DatamaxPrinter, EachLanguageSendsItsRequestAndTheBlockCarriesTheFlags) {
  printer.RaiseFlags({12});
  TPrinterStatus status = Block();
  EXPECT_EQ(10, status.nStatusCode);
  EXPECT_EQ(10, status.anNativeCodes[0]);
  EXPECT_EQ(1, printer.Requests(CDatamaxPrinter::REQUEST_A));

  UseLanguage(19);
  printer.SetFlags("NNNNNNN", "NNNNNNNN");
  status = Block();
  EXPECT_EQ(0, status.nStatusCode);
  EXPECT_EQ(1, printer.Requests(CDatamaxPrinter::REQUEST_a));
  EXPECT_EQ("\x01" "A\r\n\x01" "a", printer.Received());
}

// One failed write of the request gives -1 in the status code and in the first slot.
TEST_F(DatamaxPrinter, AFailingWriteGivesMinusOne) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

// While flag 5 (Paused) is raised, the write reports success but takes fewer bytes than it was
// offered, and the label bytes never reach the printer. Once the flag is lowered, the rest from
// cbTaken on is written and the whole label arrives in one piece.
TEST_F(DatamaxPrinter, APausedPrinterHoldsTheJobUntilItGoesOn) {
  printer.RaiseFlags({5});
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const std::string strJob = SettingsRecord({}) + "LABEL\x01" "C\x01" "BEND";
  const CSpoolerStandIn::TWriteOutcome held = spooler.Write(hPort, strJob, 65536, 3);
  EXPECT_TRUE(held.bResult);
  EXPECT_LT(held.cbTaken, strJob.size());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(L"Printing - Paused", JobTexts(dwJobId).back());

  printer.RaiseFlags({});
  EXPECT_TRUE(spooler.Write(hPort, strJob.substr(held.cbTaken)).bResult);
  spooler.EndDoc(hPort);
  EXPECT_NE(std::string::npos, printer.Documents().back().strData.find("LABEL\x01" "C\x01" "BEND"));
  EXPECT_EQ(L"Printing", JobTexts(dwJobId).back());
}

// With the rewinder fault, the write fails with ERROR_WRITE_FAULT before the label is sent, and
// the job's last text names the fault.
TEST_F(DatamaxPrinter, ARewinderFaultStopsTheJob) {
  printer.RaiseFlags({7});
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, SettingsRecord({}) + "LABEL");
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(L"Error - Rewinder fault", JobTexts(dwJobId).back());
}

using DatamaxStatusApplication = CStatusApplicationPrinter<DatamaxPrinter>;

TEST_F(DatamaxStatusApplication, TheStatusApplicationGetsABlockAfterAJobTimePoll) {
  // The application is created before the job, so it sees the block that is published during the
  // first write.
  CStatusApplication application(strPrinter.c_str());
  printer.RaiseFlags({14});
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, SettingsRecord({}) + "LABEL").bResult);
  // The printer's flag 14 arrives as number 12, Ribbon low.
  EXPECT_EQ(12, application.Slot().nStatusCode);
  // The next write reads what the printer sent since and publishes it undecoded.
  EXPECT_TRUE(spooler.Write(hPort, "MORE").bResult);
  // The slot now holds 0, while the job's text still carries the decoded warning.
  EXPECT_EQ(0, application.Slot().nStatusCode);
  EXPECT_EQ(L"Warning - Ribbon low", JobTexts(dwJobId).back());
  spooler.EndDoc(hPort);
}

}  // namespace
