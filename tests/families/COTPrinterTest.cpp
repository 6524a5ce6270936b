// COT label printers through the real DLL, against a simulated printer: the document handshake,
// the packets and their acknowledgements in both dialects, the resend after the printer's BEL, the
// printer's status codes as job texts, and documents that cannot start.

#include "COTPrinter.h"
#include "DriverRecords.h"
#include "PrintJobFixture.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace DriverRecords;
using namespace std::chrono_literals;

// The page end the driver marks in the job.
std::string PageEnd() { return StatusRequestMarker(); }

class COTPrinter : public CPrintJobFixture<CCOTPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(33);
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

TEST_F(COTPrinter, ABufferTooSmallForAPacketRefusesTheDocument) {
  printer.SetBufferSize("5");
  EXPECT_FALSE(spooler.StartDoc(hPort, PRINTER, QueueJob(), L"Labels"));
  EXPECT_EQ(HANDSHAKE, Conversation());
  EXPECT_TRUE(printer.Packets().empty());
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_TRUE(printer.Documents().back().bEnded);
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

}  // namespace
