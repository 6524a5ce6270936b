// The status application's two questions through the real DLL, "QVMGetStatus" and "QVMGetJSON",
// beside jobs and after them: both tell one stored status, and a JSON query always answers a report
// of its own request, whatever was asked before, on a held port as on a free one.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "LinxPrinter.h"
#include "PrintJobFixture.h"
#include "SLCSPrinter.h"
#include "SatoPrinter.h"
#include "UltimatePrinter.h"
#include "ZebraPrinter.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace DriverRecords;

// "QVMGetJSON" with a request of this response type and cache time-out.
std::wstring JsonRequest(const std::wstring& strResponseType, DWORD dwCacheMs) {
  return L"QVMGetJSON{\"version\":1,\"responseType\":\"" + strResponseType + L"\",\"clearCacheTimeout\":" +
         std::to_wstring(dwCacheMs) + L"}";
}

// What a "QVMGetJSON" answered: whether it is a report, and what the report says.
struct TReport {
  bool bReport = false;
  std::wstring strResponseType, strOverall, strOperation;
};

TReport AskJson(CSpoolerStandIn& spooler, HANDLE hPort, const std::wstring& strValueName) {
  const CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, strValueName, 1 << 16);
  TReport report;
  if (!answer.bResult) return report;
  const std::wstring strText(reinterpret_cast<const wchar_t*>(answer.strOutput.data()),
                             answer.strOutput.size() / sizeof(wchar_t));
  const JsonDocument document = ParseReport(strText.c_str());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember(L"overallStatus")) return report;
  report.bReport = true;
  report.strResponseType = MemberText(document, L"responseType");
  report.strOverall = MemberText(document, L"overallStatus");
  report.strOperation = MemberText(document, L"operationState");
  return report;
}

// The families whose queries write a report of their own: a polled one, and one that asks its
// printer directly on the polled families' base. Each can be made to report an error and ready.
struct TZebraFamily {
  using TPrinter = CZebraPrinter;
  static constexpr DWORD LANGUAGE = 13;
  static std::string Label() { return "^XA^FDZEBRA^FS^XZ"; }
  // Paper out, in both of the printer's reply forms.
  static void Fail(CZebraPrinter& printer, bool bFailed) {
    printer.SetErrors(bFailed ? 0x1 : 0);
    printer.SetHostStatusField(CZebraPrinter::HS_PAPER_OUT, bFailed ? 1 : 0);
  }
};

struct TUltimateFamily {
  using TPrinter = CUltimatePrinter;
  static constexpr DWORD LANGUAGE = 74;
  static std::string Label() { return "Mark();\r\n"; }
  static void Fail(CUltimatePrinter& printer, bool bFailed) {
    if (bFailed)
      printer.SetStatus("9C41", "Unknown command");
    else
      printer.SetStatus("0000", "LaserStatusReady");
  }
};

template <class TFamily>
class StatusPolling : public CPrintJobFixture<typename TFamily::TPrinter> {
protected:
  StatusPolling() { this->strPrinter = L"Status Polling Printer"; }
  void SetUp() override {
    CPrintJobFixture<typename TFamily::TPrinter>::SetUp();
    this->UseLanguage(TFamily::LANGUAGE);
  }
  TReport Json(const std::wstring& strValueName) { return AskJson(this->spooler, this->hPort, strValueName); }
  // A job that holds the port until Release.
  void Hold() {
    ASSERT_TRUE(this->StartJob());
    EXPECT_TRUE(this->spooler.Write(this->hPort, TFamily::Label()).bResult);
  }
  void Release() { EXPECT_TRUE(this->spooler.EndDoc(this->hPort)); }
};

using Families = ::testing::Types<TZebraFamily, TUltimateFamily>;
TYPED_TEST_SUITE(StatusPolling, Families);

// Sequences of the application's calls, a job holding the port between some of them: every JSON
// answer is a report of its own request's response type, never success with nothing. Request A
// keeps its report for a minute, request B for no time.
TYPED_TEST(StatusPolling, EveryJsonAnswerIsAReportOfItsOwnRequestWhateverCameBefore) {
  enum EStep { JSON_A, JSON_B, STATUS, HOLD, RELEASE };
  const std::wstring A = JsonRequest(L"status", 60000), B = JsonRequest(L"status3", 0);
  const struct {
    const char* pszName;
    std::vector<EStep> vecSteps;
  } rows[] = {
      {"a report from the store, then a status query on the free port",
       {HOLD, JSON_A, RELEASE, STATUS, JSON_A, JSON_A, STATUS, JSON_A}},
      {"status queries between JSON queries", {JSON_A, STATUS, JSON_A, STATUS, JSON_B, STATUS, JSON_A}},
      {"another request's text, held and free", {JSON_B, JSON_A, HOLD, JSON_B, JSON_A, STATUS, RELEASE, JSON_B, JSON_A}},
      {"the store twice, and a status query between", {HOLD, JSON_A, STATUS, JSON_A, RELEASE, STATUS, JSON_A}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pszName);
    int nStep = 0;
    for (const EStep eStep : row.vecSteps) {
      SCOPED_TRACE(nStep++);
      switch (eStep) {
        case JSON_A:
        case JSON_B: {
          const TReport report = this->Json(eStep == JSON_A ? A : B);
          EXPECT_TRUE(report.bReport);
          EXPECT_EQ(eStep == JSON_A ? L"status" : L"status3", report.strResponseType);
          break;
        }
        case STATUS: this->Block(); break;
        case HOLD: this->Hold(); break;
        case RELEASE: this->Release(); break;
      }
    }
  }
}

// The report a request keeps answers it while its cache time-out allows, on a held port too; past
// the time-out a held port answers the status stored since, which a status query read from the
// printer, and a free port asks the printer.
TYPED_TEST(StatusPolling, OnAHeldPortNoCachedReportOlderThanItsTimeOutAnswers) {
  constexpr DWORD CACHE_MS = 1500;
  const std::wstring A = JsonRequest(L"status", CACHE_MS);
  ASSERT_EQ(L"ok", this->Json(A).strOverall);
  const ULONGLONG ullBuilt = GetTickCount64();
  TypeParam::Fail(this->printer, true);
  this->Block();  // the printer's error, stored
  this->Hold();
  const ULONGLONG ullNow = GetTickCount64();
  // A little beyond the time-out: the two clocks are read at different moments.
  if (ullNow < ullBuilt + CACHE_MS + 100) Sleep(static_cast<DWORD>(ullBuilt + CACHE_MS + 100 - ullNow));
  EXPECT_EQ(L"error", this->Json(A).strOverall) << "held: the stored status";
  this->Release();
  EXPECT_EQ(L"error", this->Json(A).strOverall) << "free: the printer";
  TypeParam::Fail(this->printer, false);
  Sleep(CACHE_MS + 100);
  EXPECT_EQ(L"ok", this->Json(A).strOverall);
}

// Each request's own cache time-out counts: after a report kept for a minute, the printer fails, and
// the equal request with no cache time-out is asked every 300 ms on the free port. At most its first
// answer is the report built before it; every later one asks the printer and tells the error. The
// application's pair of calls, the size and then the read, gets one report of one length.
TYPED_TEST(StatusPolling, ARequestWithNoCacheTimeOutGetsAtMostOneAnswerFromAnOlderReport) {
  ASSERT_EQ(L"ok", this->Json(JsonRequest(L"status", 60000)).strOverall);
  TypeParam::Fail(this->printer, true);
  EXPECT_NE(0, this->Block().nStatusCode);
  const std::wstring NO_CACHE = JsonRequest(L"status", 0);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TReport report = this->Json(NO_CACHE);
    EXPECT_TRUE(report.bReport);
    if (i > 0) {
      EXPECT_EQ(L"error", report.strOverall);
    }
    Sleep(300);
  }
  const CSpoolerStandIn::TDataAnswer size = this->spooler.GetPrinterData(this->hPort, NO_CACHE, 0);
  ASSERT_TRUE(size.bResult);
  ASSERT_GT(size.cbReturned, 0u);
  const CSpoolerStandIn::TDataAnswer read = this->spooler.GetPrinterData(this->hPort, NO_CACHE, size.cbReturned);
  ASSERT_TRUE(read.bResult);
  EXPECT_EQ(size.cbReturned, read.cbReturned);
  const JsonDocument document =
      ParseReport(std::wstring(reinterpret_cast<const wchar_t*>(read.strOutput.data()), read.strOutput.size() / 2).c_str());
  ASSERT_FALSE(document.HasParseError());
  EXPECT_EQ(L"error", MemberText(document, L"overallStatus"));
}

// The application's usual polling: "QVMGetStatus" and "QVMGetJSON" in turn every 100 ms, beside
// jobs that hold the port about a second, first back to back, then with the port free for seconds
// between them. Every JSON answer is a report of its request; a change of the printer's state while
// the port is free shows in every JSON answer asked for once the cache time-out has passed; no job
// waits for the application for more than one offer, and none is deleted.
TYPED_TEST(StatusPolling, TheApplicationsPollingBesideJobsAlwaysTellsTheStatus) {
  constexpr DWORD CACHE_MS = 1000, GAP_MS = 3000;
  this->SetDevmode(CDriverDevmode(200).LayoutA(TypeParam::LANGUAGE, 0, 3, 1).Bytes());  // failed jobs deleted after 3 s
  const std::wstring A = JsonRequest(L"status", CACHE_MS);
  struct TAsked {
    ULONGLONG ullAt;
    TReport report;
  };
  std::mutex mtx;
  std::vector<TAsked> vecAsked;
  std::atomic<bool> bDone{false};
  // The printer's state changes between two calls of the application, at the main thread's word.
  std::atomic<int> nChangeTo{-1};  // -1: no change asked; 0 ready; 1 failed
  std::atomic<ULONGLONG> ullChanged{0};
  std::thread application([&] {
    for (int i = 0; !bDone; ++i) {
      if (const int nTo = nChangeTo.exchange(-1); nTo >= 0) {
        TypeParam::Fail(this->printer, nTo == 1);
        ullChanged = GetTickCount64();
      }
      if (i % 2 == 0) {
        StatusBlock(this->spooler, this->hPort);
      } else {
        const ULONGLONG ullAt = GetTickCount64();
        const TReport report = this->Json(A);
        std::lock_guard<std::mutex> lock(mtx);
        vecAsked.push_back({ullAt, report});
      }
      Sleep(100);
    }
  });

  int nMostOffers = 0;
  auto PrintJob = [&] {
    const DWORD dwJobId = this->QueueJob();
    int nOffers = 1;
    while (!this->spooler.StartDoc(this->hPort, this->strPrinter, dwJobId, L"Labels") && nOffers < 10) {
      Sleep(1000);
      ++nOffers;
    }
    nMostOffers = std::max(nMostOffers, nOffers);
    EXPECT_TRUE(this->spooler.Write(this->hPort, TypeParam::Label()).bResult);
    Sleep(1000);
    EXPECT_TRUE(this->spooler.EndDoc(this->hPort));
    EXPECT_TRUE(this->Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
    EXPECT_FALSE(this->Commanded(dwJobId, JOB_CONTROL_DELETE));
  };
  for (int i = 0; i < 5; ++i) PrintJob();
  // Between the jobs the port is free: the printer fails, and later is ready again.
  struct TChange {
    ULONGLONG ullAt;
    std::wstring strOverall;
  };
  std::vector<TChange> vecChanges;
  for (int nTo : {1, 0}) {
    nChangeTo = nTo;
    while (nChangeTo != -1) Sleep(10);
    vecChanges.push_back({ullChanged, nTo == 1 ? L"error" : L"ok"});
    Sleep(GAP_MS);
    PrintJob();
  }
  bDone = true;
  application.join();

  EXPECT_LE(nMostOffers, 2);
  ASSERT_FALSE(vecAsked.empty());
  for (const TAsked& asked : vecAsked) {
    EXPECT_TRUE(asked.report.bReport);
    EXPECT_EQ(L"status", asked.report.strResponseType);
  }
  for (const TChange& change : vecChanges) {
    ULONGLONG ullShownAfterMs = 0;
    for (const TAsked& asked : vecAsked)
      if (asked.ullAt >= change.ullAt && asked.report.strOverall == change.strOverall) {
        ullShownAfterMs = asked.ullAt - change.ullAt;
        break;
      }
    std::printf("%zu JSON answers; the change to %ls was shown %llu ms after it\n", vecAsked.size(),
                change.strOverall.c_str(), ullShownAfterMs);
    int nSeen = 0;
    for (const TAsked& asked : vecAsked) {
      // A little beyond the time-out: the two clocks are read at different moments.
      if (asked.ullAt < change.ullAt + CACHE_MS + 100 || asked.ullAt >= change.ullAt + GAP_MS) continue;
      EXPECT_EQ(change.strOverall, asked.report.strOverall) << asked.ullAt - change.ullAt << " ms after the change";
      ++nSeen;
    }
    EXPECT_GT(nSeen, 0);
  }
}

// A printer that stops answering during a job, on the job's own handler: afterwards both questions
// say that the printer is not reached, on a port the application's document holds and on a free one;
// once it answers again, both say it is ready, a family's own ready code included (Sato's 'A').
//
// What a row's job does with the port and the printer.
template <class TPrinter>
struct TJobHands {
  std::function<void()> start;
  std::function<void(const std::string& strData, int nEmptyOffers)> write;
  std::function<void()> end;
  TPrinter& printer;
};

struct TSLCSRow {
  static constexpr const char* NAME = "SLCS";
  using TPrinter = CSLCSPrinter;
  static constexpr DWORD LANGUAGE = 99;
  static constexpr LONG READY = 0;
  // The job asks at its settings record and its job-information record, and the printer is gone.
  template <class TPrinter>
  static void SilentJob(const TJobHands<TPrinter>& job) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    job.start();
    job.printer.SwitchOff(true);
    job.write(SettingsRecord(settings) + JobInformationRecord(1, 1, 0) + "LABEL", 2);
    job.end();
  }
};

// The coder answers the job's first status check, then its start protocol goes unanswered: the
// family stores "not reached" itself.
struct TLinxRow {
  static constexpr const char* NAME = "Linx";
  using TPrinter = CLinxPrinter;
  static constexpr DWORD LANGUAGE = 50;
  static constexpr LONG READY = 0;
  static void SilentJob(const TJobHands<CLinxPrinter>& job) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    job.start();
    job.write(SettingsRecord(settings) + JobInformationRecord(1, 1, 0), 2);
    job.printer.SwitchOff(true);
    job.write("LABEL" + StatusRequestMarker(), 2);
    job.end();
  }
};

struct TSatoRow {
  static constexpr const char* NAME = "Sato";
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 1;
  static constexpr LONG READY = 'A';
  static void SilentJob(const TJobHands<CSatoPrinter>& job) { TSLCSRow::SilentJob(job); }
};

template <class TRow>
class BothQuestions : public CPrintJobFixture<typename TRow::TPrinter> {
public:
  BothQuestions() { this->strPrinter = L"Both Questions Printer"; }
  void SetUp() override {
    CPrintJobFixture<typename TRow::TPrinter>::SetUp();
    this->UseLanguage(TRow::LANGUAGE);
    this->UseNetworkPort();
  }
  // What each question says: the block's status code, and the report's operation state and overall
  // status; held, the application's document holds the port.
  struct TAnswers {
    LONG nCode;
    TReport report;
  };
  void SilentJob() {
    TRow::SilentJob(TJobHands<typename TRow::TPrinter>{
        [&] { ASSERT_TRUE(this->StartJob()); },
        [&](const std::string& strData, int nEmptyOffers) {
          this->spooler.Write(this->hPort, strData, 65536, nEmptyOffers);
        },
        [&] { this->spooler.EndDoc(this->hPort); }, this->printer});
  }
  TAnswers Ask(bool bHeld) {
    if (bHeld) {
      EXPECT_EQ("QVMOpenOk", this->spooler.GetPrinterData(this->hPort, L"QVMOpenDoc", 64).strOutput);
    }
    TAnswers answers{this->Block().nStatusCode, AskJson(this->spooler, this->hPort, L"QVMGetJSON" + std::wstring(FULL_STATUS))};
    if (bHeld) this->spooler.GetPrinterData(this->hPort, L"QVMCloseDoc", 64);
    return answers;
  }
};

struct RowName {
  template <class TRow>
  static std::string GetName(int) {
    return TRow::NAME;
  }
};

using Rows = ::testing::Types<TSLCSRow, TLinxRow, TSatoRow>;
TYPED_TEST_SUITE(BothQuestions, Rows, RowName);

TYPED_TEST(BothQuestions, TellTheSameStatusOnAHeldPortAndAFreeOne) {
  ASSERT_EQ(L"ok", AskJson(this->spooler, this->hPort, L"QVMGetJSON" + std::wstring(FULL_STATUS)).strOverall);
  this->SilentJob();
  for (const bool bHeld : {true, false}) {
    SCOPED_TRACE(bHeld ? "held" : "free");
    const auto answers = this->Ask(bHeld);
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, answers.nCode);
    EXPECT_EQ(L"notAccessible", answers.report.strOperation);
    EXPECT_NE(L"ok", answers.report.strOverall);
  }
  this->printer.SwitchOff(false);
  for (const bool bHeld : {false, true}) {
    SCOPED_TRACE(bHeld ? "held, ready" : "free, ready");
    const auto answers = this->Ask(bHeld);
    EXPECT_EQ(TypeParam::READY, answers.nCode);
    EXPECT_EQ(L"ok", answers.report.strOverall);
  }
}

}  // namespace
