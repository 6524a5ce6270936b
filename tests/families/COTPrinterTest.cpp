// COT label printers through the real DLL, against a simulated printer: the document handshake,
// the packets and their acknowledgements in both dialects, the resend after the printer's BEL, the
// printer's status codes as job texts, documents that cannot start, and the waits for the printer
// that failed-job handling ends.

#include "COTPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace DriverRecords;
using namespace std::chrono_literals;

// The page end the driver marks in the job.
std::string PageEnd() { return StatusRequestMarker(); }

// The COT printer, or one that rings its BEL and then answers every request with nothing, with
// garbage or with an echo of the request.
class CMisbehavingCOTPrinter : public CCOTPrinter {
public:
  enum class EAnswer { OWN, NONE, GARBAGE, ECHO };
  void AnswerWith(EAnswer eAnswer) { SetLocked(m_eAnswer, eAnswer); }

protected:
  void OnReceived(const std::string& strBytes) override {
    switch (m_eAnswer) {
      case EAnswer::OWN: CCOTPrinter::OnReceived(strBytes); break;
      case EAnswer::NONE: break;
      // Stray bytes and a message of a kind the printer has not got.
      case EAnswer::GARBAGE: SendLocked(std::string("\x02\xFF?junk\x1b\x01Qjunk\x04", 14)); break;
      case EAnswer::ECHO: SendLocked(strBytes); break;
    }
  }

private:
  EAnswer m_eAnswer = EAnswer::OWN;
};

class COTPrinter : public CPrintJobFixture<CMisbehavingCOTPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(33);
  }
  // Failed-job handling on, as the driver's DEVMODE sets it, with its shortest time-out: 1 s.
  void GiveUpFailedJobs() { SetDevmode(CDriverDevmode(200).LayoutA(33, 0, 1, 1).Bytes()); }
  // The result of a call that must come back by itself. One that does not is ended by deleting its
  // job, so that it fails the test instead of hanging it.
  template <class T>
  T Bounded(std::future<T>& call, DWORD dwJobId) {
    if (call.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << "the call came back only when its job was deleted";
      MarkJobDeleting(dwJobId);
    }
    return call.get();
  }
  // pfnStartDocPort of the job, which must come back by itself: its result and the error it left.
  std::pair<BOOL, DWORD> StartBounded(DWORD dwJobId) {
    auto started = std::async(std::launch::async, [&] {
      const BOOL bStarted = spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels");
      return std::make_pair(bStarted, GetLastError());
    });
    return Bounded(started, dwJobId);
  }
  // What the printer got since the document started, keep-alives left out.
  std::vector<std::string> Conversation(size_t nFrom = 0) {
    std::vector<std::string> vecAll = printer.Conversation(), vecShown;
    for (size_t i = nFrom; i < vecAll.size(); ++i)
      if (vecAll[i] != "KEEPALIVE") vecShown.push_back(vecAll[i]);
    return vecShown;
  }
  void MarkJobDeleting(DWORD dwJobId) {
    spooler.Model().With([&](auto& printers) { printers[PRINTER].mapJobs[dwJobId].dwStatus |= JOB_STATUS_DELETING; });
  }
};

const std::vector<std::string> HANDSHAKE = {"ENQ I", "ENQ S", "ENQ B"};

std::vector<std::string> Then(std::vector<std::string> vecFirst, const std::vector<std::string>& vecThen) {
  vecFirst.insert(vecFirst.end(), vecThen.begin(), vecThen.end());
  return vecFirst;
}

TEST_F(COTPrinter, Xpp1SendsPayloadsOfEightyPercentOfTheBufferEachClosedByEtb) {
  const std::string strPage(2000, 'A');
  ASSERT_TRUE(StartJob());
  const std::string strJob = SettingsRecord(TSettings{}) + JobInformationRecord(1, 1, 0) + strPage + PageEnd() + "NEXT";
  EXPECT_EQ(strJob.size(), spooler.Write(hPort, strJob).cbTaken);
  // The page is closed with ETX and its ACK before more data goes out.
  EXPECT_EQ(4u, spooler.Write(hPort, "MORE").cbTaken);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(Then(HANDSHAKE, {"D:" + strPage.substr(0, 794), "ETB", "D:" + strPage.substr(0, 794), "ETB",
                             "D:" + strPage.substr(0, 412), "D:NEXT", "ETX", "D:MORE"}),
            Conversation());
  for (const std::string& strPacket : printer.Packets()) EXPECT_GE(794u, strPacket.size());
}

TEST_F(COTPrinter, Xpp1ResendsTheKeptPacketsAfterTheBelOnceTheStatusIsGood) {
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const std::string strJob = SettingsRecord(TSettings{}) + "HEAD" + JobInformationRecord(1, 1, 0) + "PAGE1" +
                             SettingsRecord(TSettings{}) + "TAIL";
  ASSERT_EQ(strJob.size(), spooler.Write(hPort, strJob).cbTaken);
  const size_t nBefore = printer.Conversation().size();
  EXPECT_EQ(Then(HANDSHAKE, {"D:HEAD", "D:PAGE1", "D:TAIL"}), Conversation());

  // The printer lost data and is not ready: it is asked for its info, and nothing goes out while
  // its status is bad.
  printer.SendStatus("C05");
  printer.Ring();
  EXPECT_EQ(0u, spooler.Write(hPort, "MORE", 65536, 50).cbTaken);
  EXPECT_EQ((std::vector<std::string>{"ENQ I"}), Conversation(nBefore));
  printer.SendStatus("C00");
  EXPECT_EQ(4u, spooler.Write(hPort, "MORE").cbTaken);
  EXPECT_EQ((std::vector<std::string>{"ENQ I", "D:HEAD", "D:PAGE1", "ETB", "D:MORE"}), Conversation(nBefore));
  EXPECT_TRUE(spooler.EndDoc(hPort));
}

TEST_F(COTPrinter, AnInfoReplyWithX2TurnsThePortToXpp2WithPageNumbers) {
  printer.SetInfo("DCOT;NLabel;X2");
  printer.SetAcknowledgePages(true);
  RunJob(PageEnd() + "NOPAGE");
  EXPECT_EQ(Then(HANDSHAKE, {"D:NOPAGE", "P0000"}), Conversation());

  // The printer says X1 now: the port stays on xpp2.
  printer.SetInfo("DCOT;NLabel;X1");
  const size_t nBefore = printer.Conversation().size();
  RunJob(JobInformationRecord(1, 1, 0) + "FIRST" + PageEnd() + JobInformationRecord(2, 1, 0) + "SECOND" + PageEnd() +
         "END");
  EXPECT_EQ(Then(HANDSHAKE, {"D:FIRST", "P0002", "D:SECOND", "D:END", "P0003"}), Conversation(nBefore));
}

TEST_F(COTPrinter, Xpp2EndsTheDocumentOnceOnlyOnePageIsUnacknowledged) {
  printer.SetInfo("X2");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  spooler.Write(hPort, JobInformationRecord(1, 1, 0) + "FIRST" + PageEnd() + JobInformationRecord(2, 1, 0) + "SECOND" +
                           PageEnd() + "END");
  auto ended = std::async(std::launch::async, [&] { return spooler.EndDoc(hPort); });
  EXPECT_EQ(std::future_status::timeout, ended.wait_for(400ms));
  EXPECT_EQ(Then(HANDSHAKE, {"D:FIRST", "P0001", "D:SECOND", "D:END", "P0002"}), Conversation());
  printer.AcknowledgePage(2);
  ASSERT_EQ(std::future_status::ready, ended.wait_for(10s));
  EXPECT_TRUE(ended.get());
}

TEST_F(COTPrinter, StatusCodesBecomeTheJobsText) {
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const struct {
    const char* pszStatus;
    const wchar_t* pszText;
  } cases[] = {{"C05", L"Offline, paper jam"}, {"WR", L"Remove label(peel mode)"}, {"C00", L"Online"}};
  for (const auto& c : cases) {
    printer.SendStatus(c.pszStatus);
    spooler.Write(hPort, "", 65536, 1);
    spooler.Write(hPort, "X", 65536, 3);
    std::this_thread::sleep_for(300ms);
    spooler.Write(hPort, "X", 65536, 3);
    EXPECT_EQ(c.pszText, LastJobText(dwJobId)) << c.pszStatus;
  }
  spooler.EndDoc(hPort);
  EXPECT_EQ(0, Block().nStatusCode);
}

TEST_F(COTPrinter, BeforeAnyStatusThePrinterCountsAsNotReached) {
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
  printer.SetStatusText("C00");
  RunJob("LABEL");
  EXPECT_EQ(0, Block().nStatusCode);
}

// The document never starts: the spooler learns that the printer refused it, and the job is not
// marked sent.
TEST_F(COTPrinter, ABufferTooSmallForAPacketRefusesTheDocument) {
  printer.SetBufferSize("5");
  const DWORD dwJobId = QueueJob();
  EXPECT_FALSE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  EXPECT_EQ(DWORD(ERROR_WRITE_FAULT), GetLastError());
  EXPECT_EQ(HANDSHAKE, Conversation());
  EXPECT_TRUE(printer.Packets().empty());
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_TRUE(printer.Documents().back().bEnded);
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

// A status or a buffer size whose content the printer's messages never hold is no answer: it is
// asked again, and a printer that answers nothing else is not accessible at the failed-job
// time-out; its status is never "Online" (0).
TEST_F(COTPrinter, AStatusOrBufferSizeOfUnknownContentIsNoAnswerAndIsAskedAgain) {
  GiveUpFailedJobs();
  const struct {
    const char* pszStatus;
    const char* pszBufferSize;
    const char* pszAskedAgain;
    LONG nBlock;
  } cases[] = {{"X9", "1000", "ENQ S", STATUS_CODE_NO_ANSWER}, {"C00", "none", "ENQ B", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszStatus + std::string(" ") + c.pszBufferSize);
    printer.SetStatusText(c.pszStatus);
    printer.SetBufferSize(c.pszBufferSize);
    const size_t nBefore = printer.Conversation().size();
    const DWORD dwJobId = QueueJob();
    const auto [bStarted, dwError] = StartBounded(dwJobId);
    EXPECT_FALSE(bStarted);
    EXPECT_EQ(DWORD(ERROR_READ_FAULT), dwError);
    const std::vector<std::string> vecConversation = Conversation(nBefore);
    EXPECT_LE(2, std::count(vecConversation.begin(), vecConversation.end(), c.pszAskedAgain));
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
    // The spooler offers the job again: failed-job handling clears it.
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    EXPECT_TRUE(spooler.EndDoc(hPort));
    EXPECT_EQ(c.nBlock, Block().nStatusCode);
  }
}

// During a job a status message of unknown content says the printer's status is not known.
TEST_F(COTPrinter, AStatusMessageOfUnknownContentDuringAJobIsNoStatus) {
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  printer.SendStatus("Q7");
  spooler.Write(hPort, "", 65536, 1);
  spooler.Write(hPort, "X", 65536, 3);
  spooler.EndDoc(hPort);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
  EXPECT_EQ(L"error", OverallStatus(spooler, hPort, FULL_STATUS));
}

TEST_F(COTPrinter, WithoutTheBelTheDocumentWaitsUntilTheJobIsDeleted) {
  printer.SetRingAtStart(false);
  const DWORD dwJobId = QueueJob();
  auto started = std::async(std::launch::async, [&] { return spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"); });
  EXPECT_EQ(std::future_status::timeout, started.wait_for(400ms));
  EXPECT_TRUE(Conversation().empty());
  MarkJobDeleting(dwJobId);
  ASSERT_EQ(std::future_status::ready, started.wait_for(10s));
  EXPECT_FALSE(started.get());
}

// The printer never finishes the handshake: with failed-job handling on, the document start gives
// up at the time-out; the spooler offers the job again, which is taken unsent and deleted, and the
// next job starts clean.
TEST_F(COTPrinter, APrinterThatNeverFinishesTheHandshakeIsNotAccessibleAtTheFailedJobTimeOut) {
  GiveUpFailedJobs();
  using EAnswer = CMisbehavingCOTPrinter::EAnswer;
  const struct {
    const char* pszPrinter;
    bool bRings;
    EAnswer eAnswer;
  } cases[] = {{"silent", false, EAnswer::NONE}, {"garbage", true, EAnswer::GARBAGE}, {"echo", true, EAnswer::ECHO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszPrinter);
    printer.SetRingAtStart(c.bRings);
    printer.AnswerWith(c.eAnswer);
    const DWORD dwJobId = QueueJob();
    const auto [bStarted, dwError] = StartBounded(dwJobId);
    EXPECT_FALSE(bStarted);
    EXPECT_EQ(DWORD(ERROR_READ_FAULT), dwError);
    EXPECT_EQ(L"Error - Not Accessible", LastJobText(dwJobId));
    ASSERT_FALSE(printer.Documents().empty());
    EXPECT_TRUE(printer.Documents().back().bEnded);
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));

    const size_t nDocuments = printer.Documents().size();
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, "LABEL");
    EXPECT_TRUE(outcome.bResult);
    EXPECT_EQ(5u, outcome.cbTaken);
    EXPECT_TRUE(spooler.EndDoc(hPort));
    EXPECT_EQ(nDocuments, printer.Documents().size());
    EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_DELETE));
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  }
  EXPECT_TRUE(printer.Packets().empty());

  printer.SetRingAtStart(true);
  printer.AnswerWith(EAnswer::OWN);
  const size_t nBefore = printer.Conversation().size();
  const TJobRun run = RunJob("LABEL");
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(Then(HANDSHAKE, {"D:LABEL"}), Conversation(nBefore));
  EXPECT_TRUE(Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_FALSE(Commanded(run.dwJobId, JOB_CONTROL_DELETE));
  EXPECT_EQ(L"<none>", LastJobText(run.dwJobId));
}

// The printer stops answering in the middle of a job, which ends while the printer's ETB is awaited.
// Once the printer is back, the next job goes as on a freshly opened port: every document starts
// with a link of its own.
TEST_F(COTPrinter, APrinterThatStopsAnsweringInTheMiddleOfAJobCostsOnlyThatJob) {
  GiveUpFailedJobs();
  // More than one payload (800 bytes of the printer's 1000): the rest waits for the ETB.
  const std::string strPage(1000, 'A');
  const std::string strJob = JobInformationRecord(1, 1, 0) + strPage;
  ASSERT_TRUE(StartJob());
  printer.SwitchOff(true);
  spooler.Write(hPort, strJob, 65536, 2);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  printer.SwitchOff(false);

  // Its outcome, whether it was marked sent, and what the printer got.
  struct TSeen {
    CSpoolerStandIn::TWriteOutcome outcome;
    bool bSent;
    std::vector<std::string> vecConversation;
  };
  auto NextJob = [&] {
    const size_t nBefore = printer.Conversation().size();
    const TJobRun run = RunJob(strJob);
    return TSeen{run.outcome, Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER), Conversation(nBefore)};
  };
  const TSeen seen = NextJob();
  spooler.ClosePort(hPort);
  hPort = spooler.OpenPort(L"USB001", PRINTER, printer);
  ASSERT_NE(nullptr, hPort);
  const TSeen fresh = NextJob();
  EXPECT_EQ(Then(HANDSHAKE, {"D:" + strPage.substr(0, 794), "ETB", "D:" + strPage.substr(794)}),
            fresh.vecConversation);
  EXPECT_EQ(fresh.vecConversation, seen.vecConversation);
  EXPECT_EQ(fresh.outcome.bResult, seen.outcome.bResult);
  EXPECT_EQ(fresh.outcome.cbTaken, seen.outcome.cbTaken);
  EXPECT_TRUE(seen.bSent);
}

// Two xpp2 pages the printer never acknowledges: with failed-job handling on, the end of the
// document stops waiting at the time-out and deletes the job.
TEST_F(COTPrinter, Xpp2GivesUpUnacknowledgedPagesAtTheFailedJobTimeOut) {
  GiveUpFailedJobs();
  printer.SetInfo("X2");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  spooler.Write(hPort, SettingsRecord(TSettings{}) + JobInformationRecord(1, 1, 0) + "FIRST" + PageEnd() +
                           JobInformationRecord(2, 1, 0) + "SECOND" + PageEnd() + "END");
  auto ended = std::async(std::launch::async, [&] { return spooler.EndDoc(hPort); });
  EXPECT_TRUE(Bounded(ended, dwJobId));
  EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_DELETE));
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

// A job whose data end with a page end: that page's number goes out at the end of the document,
// the printer acknowledges it, and the document ends at once, marked as sent.
TEST_F(COTPrinter, Xpp2ClosesTheLastPageAtTheEndAndEndsOnceItIsAcknowledged) {
  printer.SetInfo("X2");
  printer.SetAcknowledgePages(true);
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  spooler.Write(hPort, SettingsRecord(TSettings{}) + JobInformationRecord(1, 1, 0) + "FIRST" + PageEnd() +
                           JobInformationRecord(2, 1, 0) + "SECOND" + PageEnd());
  auto ended = std::async(std::launch::async, [&] { return spooler.EndDoc(hPort); });
  EXPECT_TRUE(Bounded(ended, dwJobId));
  EXPECT_EQ(Then(HANDSHAKE, {"D:FIRST", "P0001", "D:SECOND", "P0002"}), Conversation());
  EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));
}

}  // namespace
