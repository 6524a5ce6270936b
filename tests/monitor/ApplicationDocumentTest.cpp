// The status application's document and the spooler's jobs on one port, through the real DLL. The
// application's calls come on threads of their own, as the spooler brings them; a job whose start
// is refused is offered again a second later, as the spooler offers it. The application never
// holds printing back for longer than its call in progress, and no job is deleted for its hold.

#include "PrintJobFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const std::string BUSY = "QVMFailed000000000170";
const std::string NO_DOCUMENT = "QVMFailed000000001003";

class ApplicationDocument : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  ApplicationDocument() { strPrinter = L"Application Document Printer"; }

  // The printer speaks dwLanguage; with dwFailedJobSeconds, failed jobs are deleted that long after
  // their failure, and every other job of the printer with them.
  void UsePrinter(DWORD dwLanguage, DWORD dwFailedJobSeconds = 0) {
    SetDevmode(CDriverDevmode(200).LayoutA(dwLanguage, 0, dwFailedJobSeconds, dwFailedJobSeconds != 0).Bytes());
  }
  // The status application's call; what it answers ("" for a success that returns nothing).
  std::string Call(const std::wstring& strValueName) {
    return spooler.GetPrinterData(hPort, strValueName, 64).strOutput;
  }
  static bool Failed(const std::string& strAnswer) { return strAnswer.rfind("QVMFailed", 0) == 0; }

  // The spooler's offers of one job: again a second after each refused start, until it starts.
  struct TOffers {
    bool bStarted = false;
    int nOffers = 0;
    ULONGLONG ullWaitedMs = 0;  // from the first offer until the start was taken
  };
  TOffers OfferJob(const std::wstring& strJobPrinter, DWORD dwJobId, int nMaxOffers = 10) {
    TOffers offers;
    const ULONGLONG ullFirst = GetTickCount64();
    while (offers.nOffers < nMaxOffers) {
      ++offers.nOffers;
      if (spooler.StartDoc(hPort, strJobPrinter, dwJobId, L"Labels")) {
        offers.bStarted = true;
        break;
      }
      Sleep(1000);
    }
    offers.ullWaitedMs = GetTickCount64() - ullFirst;
    return offers;
  }
  // A whole job offered until it starts: its offers.
  TOffers PrintJob(const std::wstring& strJobPrinter, DWORD dwJobId, const std::string& strData) {
    TOffers offers = OfferJob(strJobPrinter, dwJobId);
    if (offers.bStarted) {
      EXPECT_TRUE(spooler.Write(hPort, strData).bResult);
      EXPECT_TRUE(spooler.EndDoc(hPort));
    }
    return offers;
  }
  // The documents the jobs made, with the data of each.
  std::vector<std::string> JobDocuments() {
    std::vector<std::string> vecData;
    for (const auto& document : printer.Documents())
      if (document.strName == L"Labels") {
        EXPECT_TRUE(document.bEnded);
        vecData.push_back(document.strData);
      }
    return vecData;
  }
  bool AnyJobDeleted(const std::wstring& strJobPrinter) {
    for (DWORD dwJobId = 1; dwJobId < m_dwNextJob; ++dwJobId)
      if (Commanded(strJobPrinter, dwJobId, JOB_CONTROL_DELETE)) return true;
    return false;
  }
};

// The document is open between two calls of the application when the job comes: the job ends it
// and prints at once. The application's calls into the ended document answer as on a port without
// a document of its own, and the job's document is left alone.
TEST_F(ApplicationDocument, AJobOfferedWhileTheDocumentIsOpenIsPrintedAtOnceAndNoJobIsDeleted) {
  UsePrinter(0, 1);
  ASSERT_EQ("QVMOpenOk", Call(L"QVMOpenDoc"));
  EXPECT_FALSE(Failed(Call(L"QVMPassThroughAPP")));
  const DWORD dwJobId = QueueJob();
  const DWORD dwOtherJob = QueueJob();

  const TOffers offers = OfferJob(strPrinter, dwJobId);
  ASSERT_TRUE(offers.bStarted);
  EXPECT_EQ(1, offers.nOffers);
  EXPECT_EQ(BUSY, Call(L"QVMPassThroughX")) << "the job holds the port";
  EXPECT_EQ("", Call(L"QVMReadData"));
  EXPECT_EQ("", Call(L"QVMCloseDoc"));
  EXPECT_EQ("3", Call(L"QVMInternalStatus")) << "the application's close left the job's document alone";
  EXPECT_TRUE(spooler.Write(hPort, "LABEL").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(NO_DOCUMENT, Call(L"QVMPassThroughX"));

  const std::vector<CSimulatedPrinter::TDocument> documents = printer.Documents();
  ASSERT_EQ(2u, documents.size());
  EXPECT_EQ(L"SettingsDoc", documents[0].strName);
  EXPECT_EQ("APP", documents[0].strData);
  EXPECT_TRUE(documents[0].bEnded);
  EXPECT_EQ("LABEL", documents[1].strData);
  EXPECT_TRUE(documents[1].bEnded);
  EXPECT_EQ(1, printer.MostOpenDocuments());
  EXPECT_TRUE(Commanded(strPrinter, dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_FALSE(AnyJobDeleted(strPrinter));
  EXPECT_TRUE(spooler.Model().GetJob(strPrinter, dwOtherJob).vecCommands.empty());
}

// The application opens its document, holds it about 300 ms, closes it, and again, while jobs come
// one after the other: each job starts at its first offer, beside no other document, and no close of
// the application waits for a job's start.
TEST_F(ApplicationDocument, ADocumentOpenedAndClosedOverAndOverNeitherHoldsJobsNorWaitsForThem) {
  UsePrinter(0, 1);
  std::atomic<bool> bJobsDone{false};
  ULONGLONG ullSlowestCloseMs = 0;
  int nCloses = 0;
  std::thread application([&] {
    while (!bJobsDone) {
      if (Call(L"QVMOpenDoc") == "QVMOpenOk") Sleep(300);
      const ULONGLONG ullStart = GetTickCount64();
      Call(L"QVMCloseDoc");
      ullSlowestCloseMs = std::max(ullSlowestCloseMs, GetTickCount64() - ullStart);
      ++nCloses;
      Sleep(300);
    }
  });
  std::vector<TOffers> vecOffers;
  for (int i = 0; i < 6; ++i) {
    vecOffers.push_back(PrintJob(strPrinter, QueueJob(), "LABEL" + std::to_string(i)));
    Sleep(150 * i);
  }
  bJobsDone = true;
  application.join();

  for (const TOffers& offers : vecOffers) {
    EXPECT_TRUE(offers.bStarted);
    EXPECT_EQ(1, offers.nOffers);
  }
  EXPECT_EQ(std::vector<std::string>({"LABEL0", "LABEL1", "LABEL2", "LABEL3", "LABEL4", "LABEL5"}), JobDocuments());
  EXPECT_EQ(1, printer.MostOpenDocuments());
  EXPECT_FALSE(AnyJobDeleted(strPrinter));
  EXPECT_GT(nCloses, 0);
  EXPECT_LT(ullSlowestCloseMs, 500u) << "a close waited for a job's start";
}

// Where the application's calls go (the handler of the job's language, or of another language on
// the same port) and whether it calls at all while its document is open.
struct TApplicationRow {
  const char* pszName;
  DWORD dwApplicationLanguage;  // the job's language is 0
  bool bPolls;                  // a pass-through into the document every second
};

class ApplicationDocumentLeftOpen : public ApplicationDocument,
                                    public ::testing::WithParamInterface<TApplicationRow> {
protected:
  static constexpr const wchar_t* JOB_PRINTER = L"Application Job Printer";
  void SetUp() override {
    ApplicationDocument::SetUp();
    TModelPrinter model;
    model.strName = JOB_PRINTER;
    model.vecDevmode = CDriverDevmode(200).LayoutA(0, 0, 2, 1).Bytes();
    spooler.Model().PutPrinter(model);
    UsePrinter(GetParam().dwApplicationLanguage);
  }
  DWORD QueueJobOfTheJobPrinter() {
    const DWORD dwJobId = m_dwNextJob++;
    spooler.Model().AddJob(JOB_PRINTER, {dwJobId, L"Labels", 0, {}, {}});
    return dwJobId;
  }
};

// The application opened its document and never closed it, quiet or polling: every job starts
// within two offers, none is deleted, and the application's calls into the ended document never
// touch the job.
TEST_P(ApplicationDocumentLeftOpen, AJobOfferedEverySecondStartsWithinTwoOffers) {
  ASSERT_EQ("QVMOpenOk", Call(L"QVMOpenDoc"));
  std::atomic<bool> bDone{false};
  std::atomic<int> nPolls{0};
  std::thread poller;
  if (GetParam().bPolls)
    poller = std::thread([&] {
      while (!bDone) {
        Call(L"QVMPassThroughP");
        ++nPolls;
        Sleep(1000);
      }
    });
  Sleep(1500);  // a poll or two into the open document

  for (int i = 0; i < 3; ++i) {
    const DWORD dwJobId = QueueJobOfTheJobPrinter();
    const TOffers offers = OfferJob(JOB_PRINTER, dwJobId);
    if (!offers.bStarted) {
      ADD_FAILURE() << "job " << i << " never started";
      break;
    }
    EXPECT_LE(offers.nOffers, 2);
    if (i == 0) {
      EXPECT_EQ(BUSY, Call(L"QVMPassThroughX")) << "the document is ended and the job holds the port";
      EXPECT_EQ("", Call(L"QVMReadData"));
      EXPECT_EQ("", Call(L"QVMCloseDoc"));
    }
    EXPECT_TRUE(spooler.Write(hPort, "LABEL" + std::to_string(i)).bResult);
    EXPECT_TRUE(spooler.EndDoc(hPort));
    EXPECT_TRUE(Commanded(JOB_PRINTER, dwJobId, JOB_CONTROL_SENT_TO_PRINTER)) << i;
    EXPECT_EQ("QVMOpenOk", Call(L"QVMOpenDoc"));  // the application comes back between the jobs
  }
  bDone = true;
  if (poller.joinable()) poller.join();
  EXPECT_FALSE(Failed(Call(L"QVMCloseDoc")));

  EXPECT_EQ(std::vector<std::string>({"LABEL0", "LABEL1", "LABEL2"}), JobDocuments());
  EXPECT_FALSE(AnyJobDeleted(JOB_PRINTER));
  EXPECT_EQ(1, printer.MostOpenDocuments());
  if (GetParam().bPolls) {
    EXPECT_GE(nPolls.load(), 2);
    EXPECT_NE(std::string::npos, printer.Documents().at(0).strData.find('P')) << "polled inside its document";
  }
  for (const auto& document : printer.Documents()) {
    if (document.strName != L"Labels") {
      EXPECT_EQ(std::string::npos, document.strData.find("LABEL"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, ApplicationDocumentLeftOpen,
                         ::testing::Values(TApplicationRow{"QuietOnTheJobsHandler", 0, false},
                                           TApplicationRow{"PollingOnTheJobsHandler", 0, true},
                                           TApplicationRow{"QuietOnAnotherHandler", 37, false},
                                           TApplicationRow{"PollingOnAnotherHandler", 37, true}),
                         [](const auto& info) { return std::string(info.param.pszName); });

// The application asks a printer that answers each request after 1.5 to 3 s, back to back inside its
// document, on the job's own handler. A job's start finds a call in progress, waits for it about a
// second and is offered again: every job is printed and none is deleted, though failed jobs are
// deleted after 3 s.
TEST_F(ApplicationDocument, ASlowPrinterAskedBackToBackHoldsNoJobForGood) {
  UseNetworkPort();
  UsePrinter(0, 3);
  std::atomic<bool> bJobsDone{false};
  std::atomic<int> nAnswers{0};
  std::thread application([&] {
    for (int i = 0; !bJobsDone; ++i) {
      printer.Answer("Q", CSimulatedPrinter::Whole("R", 1500 + (i % 4) * 500));
      const std::string strAnswer = Call(L"QVMPassThroughExQ");
      if (strAnswer == "R") {
        ++nAnswers;
      } else if (Call(L"QVMOpenDoc") != "QVMOpenOk") {
        Sleep(50);  // a job holds the port or waits for it
      }
    }
  });
  for (int i = 0; nAnswers == 0 && i < 200; ++i) Sleep(50);

  ULONGLONG ullLongestWaitMs = 0;
  for (int i = 0; i < 4; ++i) {
    const TOffers offers = PrintJob(strPrinter, QueueJob(), "LABEL" + std::to_string(i));
    EXPECT_TRUE(offers.bStarted);
    ullLongestWaitMs = std::max(ullLongestWaitMs, offers.ullWaitedMs);
    Sleep(2000);  // the application asks again
  }
  bJobsDone = true;
  application.join();
  Call(L"QVMCloseDoc");

  RecordProperty("LongestJobWaitMs", static_cast<int>(ullLongestWaitMs));
  std::printf("The longest wait of a job for the port: %llu ms\n", ullLongestWaitMs);
  EXPECT_EQ(std::vector<std::string>({"LABEL0", "LABEL1", "LABEL2", "LABEL3"}), JobDocuments());
  EXPECT_FALSE(AnyJobDeleted(strPrinter));
  EXPECT_EQ(1, printer.MostOpenDocuments());
  EXPECT_GT(nAnswers.load(), 1);
}

// The application's transfers of about 7 s each (a byte a write), back to back on the job's own
// handler, and jobs offered every second. A start that finds a transfer in progress is refused
// within about a second, holding none of the handler's locks; the job then has its turn, so the
// application starts no new transfer, and the job starts at the first offer after the transfer in
// progress has ended. No job is deleted, though failed jobs are deleted after 3 s.
TEST_F(ApplicationDocument, LongTransfersOnTheJobsHandlerHoldAJobBackOnlyUntilTheTransferInProgressEnds) {
  UsePrinter(0, 3);
  printer.LimitWrites(1);
  const std::wstring strTransfer = L"QVMPassThroughPort" + std::wstring(700, L'T');
  std::atomic<bool> bDone{false};
  std::mutex mtx;
  std::vector<ULONGLONG> vecTransferEnds;
  std::thread application([&] {
    while (!bDone) {
      if (!Failed(Call(strTransfer))) {
        std::lock_guard<std::mutex> lock(mtx);
        vecTransferEnds.push_back(GetTickCount64());
      } else {
        Sleep(50);  // the job's turn, or its document
      }
    }
  });
  Sleep(500);  // the first transfer is under way

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DWORD dwJobId = QueueJob();
    std::vector<ULONGLONG> vecOfferStarts;
    ULONGLONG ullLongestOfferMs = 0;
    bool bStarted = false;
    while (!bStarted && vecOfferStarts.size() < 20) {
      vecOfferStarts.push_back(GetTickCount64());
      bStarted = spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels");
      ullLongestOfferMs = std::max(ullLongestOfferMs, GetTickCount64() - vecOfferStarts.back());
      if (!bStarted) Sleep(1000);
    }
    ASSERT_TRUE(bStarted);
    std::printf("Job %d: %zu offers, the longest answered after %llu ms\n", i, vecOfferStarts.size(), ullLongestOfferMs);
    EXPECT_LT(ullLongestOfferMs, 2500u) << "a refusal waited for the transfer";
    if (vecOfferStarts.size() > 1) {
      // Every refused offer came before the transfer in progress at the first offer ended.
      ULONGLONG ullEnded = 0;
      {
        std::lock_guard<std::mutex> lock(mtx);
        for (ULONGLONG ullEnd : vecTransferEnds)
          if (ullEnd >= vecOfferStarts.front()) {
            ullEnded = ullEnd;
            break;
          }
      }
      ASSERT_NE(0u, ullEnded);
      EXPECT_LT(vecOfferStarts[vecOfferStarts.size() - 2], ullEnded) << "a refused offer after the transfer ended";
    }
    EXPECT_TRUE(spooler.Write(hPort, "LABEL").bResult);
    EXPECT_TRUE(spooler.EndDoc(hPort));
    Sleep(3000);  // the application starts its next transfer
  }
  bDone = true;
  application.join();
  EXPECT_EQ(std::vector<std::string>({"LABEL", "LABEL", "LABEL"}), JobDocuments());
  EXPECT_FALSE(AnyJobDeleted(strPrinter));
  EXPECT_EQ(1, printer.MostOpenDocuments());
}

// Two printers of different languages share the port. A job of the second is offered while the
// first's job prints, and refused: the first job's data and end stay its own, and the second job
// starts once the first has ended.
TEST_F(ApplicationDocument, ARefusedJobOfAnotherLanguageLeavesThePrintingJobItsDataAndItsEnd) {
  constexpr const wchar_t* OTHER_PRINTER = L"Other Language Printer";
  TModelPrinter other;
  other.strName = OTHER_PRINTER;
  other.vecDevmode = CDriverDevmode(200).LayoutA(37).Bytes();
  spooler.Model().PutPrinter(other);
  const DWORD dwOtherJob = m_dwNextJob++;
  spooler.Model().AddJob(OTHER_PRINTER, {dwOtherJob, L"Labels", 0, {}, {}});

  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
  EXPECT_FALSE(spooler.StartDoc(hPort, OTHER_PRINTER, dwOtherJob, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, "FIRST").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ("0", Call(L"QVMInternalStatus"));
  ASSERT_TRUE(spooler.StartDoc(hPort, OTHER_PRINTER, dwOtherJob, L"Labels"));
  EXPECT_TRUE(spooler.Write(hPort, "SECOND").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(std::vector<std::string>({"FIRST", "SECOND"}), JobDocuments());
  EXPECT_TRUE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_TRUE(Commanded(OTHER_PRINTER, dwOtherJob, JOB_CONTROL_SENT_TO_PRINTER));
}

// While a job's end closes its document, the application reads the port as holding an open
// document: it knows no state of a document being closed.
TEST_F(ApplicationDocument, TheApplicationReadsAClosingDocumentAsOpen) {
  UseNetworkPort();
  ASSERT_TRUE(StartJob());
  std::string strState;
  printer.DuringNextEmptyWrite([&] { strState = Call(L"QVMInternalStatus"); });
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ("3", strState);
  EXPECT_EQ("0", Call(L"QVMInternalStatus"));
}

}  // namespace
