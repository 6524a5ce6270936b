// A job's start and the status application's queries on one port of a Zebra printer on a network
// port, through the real DLL: a start waits for a query in progress instead of being refused, a
// query that comes while a start is in progress answers the stored status, and the application's
// usual calls hold no job back for more than one offer. A job whose start is refused is offered
// again a second later, as the spooler offers it; failed jobs are deleted after 3 s, so a job held
// back as if it had failed would be deleted.

#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "ZebraPrinter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr DWORD ZPL = 13, ZPLHQES = 46;
const std::string LABEL = "^XA^FDZEBRA^FS^XZ";

class StartBesideQueries : public CPrintJobFixture<CZebraPrinter> {
protected:
  static constexpr const wchar_t* SLOW_SPOOLER_PRINTER = L"Slow Spooler Printer";

  StartBesideQueries() { strPrinter = L"Start Beside Queries Printer"; }
  void SetUp() override {
    CPrintJobFixture::SetUp();
    SetDevmode(FailedJobsDeletedAfter3s());
    UseNetworkPort();
  }
  static std::vector<BYTE> FailedJobsDeletedAfter3s() { return CDriverDevmode(200).LayoutA(ZPL, 0, 3, 1).Bytes(); }

  // The spooler's offers of one job: again a second after each refused start.
  struct TOffers {
    bool bStarted = false;
    int nOffers = 0;
    ULONGLONG ullLongestOfferMs = 0;  // the longest a StartDocPort took to answer
  };
  TOffers OfferJob(const std::wstring& strJobPrinter, DWORD dwJobId) {
    TOffers offers;
    while (offers.nOffers < 10) {
      ++offers.nOffers;
      const ULONGLONG ullStart = GetTickCount64();
      offers.bStarted = spooler.StartDoc(hPort, strJobPrinter, dwJobId, L"Labels");
      offers.ullLongestOfferMs = std::max(offers.ullLongestOfferMs, GetTickCount64() - ullStart);
      if (offers.bStarted) break;
      Sleep(1000);
    }
    return offers;
  }
  // A whole job of the port's printer, offered until it starts.
  TOffers PrintJob() {
    const DWORD dwJobId = QueueJob();
    const TOffers offers = OfferJob(strPrinter, dwJobId);
    if (offers.bStarted) {
      EXPECT_TRUE(spooler.Write(hPort, LABEL).bResult);
      EXPECT_TRUE(spooler.EndDoc(hPort));
    }
    EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));
    return offers;
  }
  // A "QVMGetStatus" and how long it took; a printer that answers after seconds was asked when it
  // took a second or more.
  ULONGLONG TimedStatusQuery(const std::wstring& strValueName = L"QVMGetStatus") {
    const ULONGLONG ullStart = GetTickCount64();
    StatusBlock(spooler, hPort, strValueName);
    return GetTickCount64() - ullStart;
  }
  // The printer answers each request after 1.5 s, 2 s, and so on in steps of half a second up to the
  // longest, in turn.
  void AnswerSlowly(int nRound, DWORD dwLongestMs = 3000) {
    printer.DelayAnswers(1500 + (nRound % ((dwLongestMs - 1500) / 500 + 1)) * 500);
  }
  // Work of another spooler thread, run within SetJob at each job command of the port's printer;
  // nullptr: none.
  void OnJobCommand(std::function<void(DWORD dwJobId, DWORD dwCommand)> work) {
    spooler.Model().With([&](auto& printers) { printers[strPrinter].onJobCommand = std::move(work); });
  }
};

// The printer does not answer, so a status query of the job's own handler waits out its read limit
// (20 s). The query first: the job offered meanwhile waits for it at the port's handler look-up and
// starts when it ends, at its first offer.
TEST_F(StartBesideQueries, AJobOfferedDuringAQueryStartsAtItsFirstOfferWhenTheQueryEnds) {
  printer.SwitchOff(true);
  ULONGLONG ullQueryMs = 0;
  std::thread application([&] { ullQueryMs = TimedStatusQuery(); });
  Sleep(500);
  const DWORD dwJobId = QueueJob();
  const TOffers offers = OfferJob(strPrinter, dwJobId);
  application.join();
  EXPECT_TRUE(offers.bStarted);
  EXPECT_EQ(1, offers.nOffers);
  EXPECT_GE(ullQueryMs, 15000u) << "the query asked the printer";
  EXPECT_GE(offers.ullLongestOfferMs + 500, ullQueryMs) << "the start waited for the query";
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));
}

// The start first: it is in progress (the spooler is slow to open the job's printer) when the
// query comes. The query answers the stored status at once, and the job starts at its first offer.
TEST_F(StartBesideQueries, AQueryThatComesWhileAStartIsInProgressAnswersTheStoredStatus) {
  TModelPrinter slow;
  slow.strName = SLOW_SPOOLER_PRINTER;
  slow.vecDevmode = FailedJobsDeletedAfter3s();
  slow.dwOpenDelayMs = 1500;
  spooler.Model().PutPrinter(slow);
  printer.SwitchOff(true);
  const DWORD dwJobId = m_dwNextJob++;
  spooler.Model().AddJob(SLOW_SPOOLER_PRINTER, {dwJobId, L"Labels", 0, {}, {}});
  TOffers offers;
  std::thread spoolerThread([&] { offers = OfferJob(SLOW_SPOOLER_PRINTER, dwJobId); });
  Sleep(300);
  const int nQueriesBefore = printer.Requests(CZebraPrinter::QUERY_HS) + printer.Requests(CZebraPrinter::QUERY_HQES_HS);
  EXPECT_LT(TimedStatusQuery(), 5000u);
  EXPECT_EQ(nQueriesBefore, printer.Requests(CZebraPrinter::QUERY_HS) + printer.Requests(CZebraPrinter::QUERY_HQES_HS))
      << "the query asked the printer";
  spoolerThread.join();
  EXPECT_TRUE(offers.bStarted);
  EXPECT_EQ(1, offers.nOffers);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_FALSE(Commanded(SLOW_SPOOLER_PRINTER, dwJobId, JOB_CONTROL_DELETE));
}

// The application's pass-through in its own document holds the port when a job is offered: the
// start is refused after about a second and the job has its turn. The application's document is
// kept out then, its status query is not: right after the pass-through it reaches the printer, and
// the job's next offer waits for it and starts.
TEST_F(StartBesideQueries, AStatusQueryDuringTheRefusedJobsTurnReachesThePrinter) {
  printer.DelayAnswers(2500);
  ASSERT_EQ("QVMOpenOk", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 64).strOutput);
  std::thread passThrough([&] { spooler.GetPrinterData(hPort, L"QVMPassThroughEx~HI", 256); });
  Sleep(300);
  const DWORD dwJobId = QueueJob();
  const ULONGLONG ullOffer = GetTickCount64();
  EXPECT_FALSE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
  EXPECT_LT(GetTickCount64() - ullOffer, 2000u);
  passThrough.join();
  EXPECT_EQ("QVMFailed000000000110", spooler.GetPrinterData(hPort, L"QVMOpenDoc", 64).strOutput) << "the job's turn";
  spooler.GetPrinterData(hPort, L"QVMCloseDoc", 64);
  printer.DelayAnswers(1500);
  std::thread spoolerThread([&] {
    Sleep(500);
    EXPECT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
  });
  EXPECT_GE(TimedStatusQuery(), 1000u) << "the query asked the printer";
  spoolerThread.join();
  EXPECT_TRUE(spooler.Write(hPort, LABEL).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

// The application's round on a printer that answers after 1.5 to 2.5 s: its document, a
// pass-through that reads the printer's answer, the close, and a status query; again 100 ms later.
// Jobs come back to back meanwhile. A job offered during the round's pass-through is refused after
// about a second, and offered again a second later: the pass-through has ended by then, so each job
// starts within two offers, and none is deleted. The application's status query is not kept out
// of the port while the refused job has its turn: it reaches the printer, though jobs hold the port
// or are starting most of the time, and a query then answers the stored status.
TEST_F(StartBesideQueries, TheApplicationsRoundReachesThePrinterBesideJobsBackToBack) {
  std::atomic<bool> bDone{false};
  std::atomic<int> nRounds{0}, nReached{0};
  std::thread application([&] {
    for (int i = 0; !bDone; ++i) {
      AnswerSlowly(i, 2500);
      const bool bOwnDocument = spooler.GetPrinterData(hPort, L"QVMOpenDoc", 64).strOutput == "QVMOpenOk";
      if (bOwnDocument) {
        spooler.GetPrinterData(hPort, L"QVMPassThroughEx~HI", 256);
        spooler.GetPrinterData(hPort, L"QVMCloseDoc", 64);
      }
      const bool bReached = TimedStatusQuery() >= 1000;
      if (bOwnDocument) {
        ++nRounds;
        if (bReached) ++nReached;
      }
      Sleep(100);
    }
  });
  while (nRounds == 0) Sleep(10);
  int nMostOffers = 0;
  const ULONGLONG ullStart = GetTickCount64();
  for (int i = 0; i < 5 || GetTickCount64() - ullStart < 20000; ++i) nMostOffers = std::max(nMostOffers, PrintJob().nOffers);
  bDone = true;
  application.join();
  RecordProperty("RoundsReachingThePrinter", nReached.load());
  RecordProperty("Rounds", nRounds.load());
  std::printf("%d of %d rounds' status queries reached the printer\n", nReached.load(), nRounds.load());
  EXPECT_LE(nMostOffers, 2);
  EXPECT_GT(nReached, 0);
  EXPECT_EQ(1, printer.MostOpenDocuments());
}

// A status query of another handler takes the port at the moment the job gives it back: the
// spooler's SetJob at the job's end starts it and returns once the query's lower document is open.
// The job's EndDocPort waits for none of the query, on a printer that answers after 3 s and on one
// that does not answer; the next job goes whole.
TEST_F(StartBesideQueries, AJobsEndWaitsForNoQueryThatTakesThePortAsTheJobGivesItBack) {
  // How long a job's EndDocPort takes beside the spooler's own work at its end (the hook's); with
  // pQuery, a query starts there.
  auto TimedEnd = [&](std::thread* pQuery) {
    ULONGLONG ullHookMs = 0;
    OnJobCommand([&](DWORD, DWORD dwCommand) {
      if (dwCommand != JOB_CONTROL_SENT_TO_PRINTER || !pQuery) return;
      const ULONGLONG ullStart = GetTickCount64();
      const size_t nDocuments = printer.Documents().size();
      *pQuery = std::thread([&] { StatusBlock(spooler, hPort, L"QVMGetStatusZPLHQES"); });
      while (printer.Documents().size() == nDocuments && GetTickCount64() - ullStart < 5000) Sleep(1);
      ullHookMs = GetTickCount64() - ullStart;
    });
    const DWORD dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
    EXPECT_TRUE(spooler.Write(hPort, LABEL).bResult);
    const ULONGLONG ullStart = GetTickCount64();
    EXPECT_TRUE(spooler.EndDoc(hPort));
    const ULONGLONG ullEndMs = GetTickCount64() - ullStart - ullHookMs;
    OnJobCommand(nullptr);
    EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
    EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_DELETE));
    return ullEndMs;
  };
  for (const bool bSilent : {false, true}) {
    SCOPED_TRACE(bSilent ? "a printer that does not answer" : "a printer that answers after 3 s");
    printer.DelayAnswers(3000);
    printer.SwitchOff(bSilent);
    std::thread query;
    const ULONGLONG ullAloneMs = TimedEnd(nullptr);
    const ULONGLONG ullBesideQueryMs = TimedEnd(&query);
    ASSERT_TRUE(query.joinable()) << "no query was started";
    query.join();
    std::printf("EndDocPort took %llu ms alone and %llu ms beside the query (%s)\n", ullAloneMs, ullBesideQueryMs,
                bSilent ? "silent printer" : "answers after 3 s");
    EXPECT_LT(ullBesideQueryMs, ullAloneMs + 500);
    printer.SwitchOff(false);
    PrintJob();
  }
  EXPECT_EQ(1, printer.MostOpenDocuments());
}

// The next job of the same language (a second printer on the port, or the spooler's next thread)
// is offered at the moment the last one gives the port back, at the spooler's SetJob of the job's
// end: it takes the port while the end goes on, and the end leaves it the port's job, so its data
// and its end reach the printer.
TEST_F(StartBesideQueries, AJobThatTakesThePortAsTheLastOneEndsKeepsItsDataAndItsEnd) {
  const DWORD dwLast = QueueJob(), dwNext = QueueJob();
  std::thread next;
  std::atomic<bool> bNextStarted{false};
  OnJobCommand([&](DWORD dwJobId, DWORD dwCommand) {
    if (dwJobId != dwLast || dwCommand != JOB_CONTROL_SENT_TO_PRINTER) return;
    next = std::thread([&] { bNextStarted = spooler.StartDoc(hPort, strPrinter, dwNext, L"Labels"); });
    Sleep(300);  // the start takes the port, then waits for the handler the end still holds
  });
  ASSERT_TRUE(spooler.StartDoc(hPort, strPrinter, dwLast, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, LABEL).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  ASSERT_TRUE(next.joinable());
  next.join();
  OnJobCommand(nullptr);
  ASSERT_TRUE(bNextStarted);
  EXPECT_TRUE(spooler.Write(hPort, LABEL).bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(Commanded(dwNext, JOB_CONTROL_SENT_TO_PRINTER));
  const auto vecDocuments = printer.Documents();
  ASSERT_EQ(2u, vecDocuments.size());
  EXPECT_EQ(LABEL, vecDocuments[1].strData);
  EXPECT_TRUE(vecDocuments[1].bEnded);
}

// Two status loops back to back, on the handlers of two languages of the port, and a job offered
// every second: each job starts at its first offer, at the latest when the query in progress ends,
// and none is deleted.
TEST_F(StartBesideQueries, TwoStatusLoopsOnTwoHandlersHoldNoJobBack) {
  std::atomic<bool> bDone{false};
  auto Loop = [&](const wchar_t* pszValueName) {
    for (int i = 0; !bDone; ++i) {
      AnswerSlowly(i);
      // A query that answers the stored status returns at once: the loop does not spin on it.
      if (TimedStatusQuery(pszValueName) < 1000) Sleep(50);
    }
  };
  std::thread zpl(Loop, L"QVMGetStatusZPL");
  std::thread hqes(Loop, L"QVMGetStatusZPLHQES");
  Sleep(500);
  ULONGLONG ullLongestOfferMs = 0;
  int nMostOffers = 0;
  for (int i = 0; i < 5; ++i) {
    const TOffers offers = PrintJob();
    nMostOffers = std::max(nMostOffers, offers.nOffers);
    ullLongestOfferMs = std::max(ullLongestOfferMs, offers.ullLongestOfferMs);
    Sleep(1000);
  }
  bDone = true;
  zpl.join();
  hqes.join();
  RecordProperty("LongestStartMs", static_cast<int>(ullLongestOfferMs));
  std::printf("The longest start took %llu ms\n", ullLongestOfferMs);
  EXPECT_EQ(1, nMostOffers);
  EXPECT_LT(ullLongestOfferMs, 5000u) << "longer than the longest answer of the printer";
  EXPECT_EQ(1, printer.MostOpenDocuments());
}

}  // namespace
