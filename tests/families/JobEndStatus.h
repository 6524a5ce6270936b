#pragma once
// What a job leaves to the jobs and status queries after it, through the real DLL on ports that
// wait as network ports do.
// - A status check that the printer does not answer leaves the status as the printer last gave
//   it: after a job to a printer that never answers, the status queries that the check type lets
//   answer from the stored status read "not reached" (or what the family reads for a printer it
//   has not asked), never "ready"; a status the printer gave during the job stays through the
//   later checks it leaves unanswered.
// - A job that ends before its status chain does keeps what the printer answered.
// - A job whose end cut its status chain short loses no job after it: once the printer answers,
//   the next job reaches it whole, as it does after the same job to a printer that answered
//   throughout.
//
// The rows are in JobEndStatus*Test.cpp, by kind of family. Each family's row: its printer, its
// language, a job whose settings record names the status check type and whose records and markers
// make the monitor ask the printer, and what the family's block reads for a printer it never
// reached.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace JobEndStatus {

using namespace DriverRecords;

inline const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";

// The status check types the jobs name (the settings record's check type).
constexpr WORD CHECK_IN_JOB = 2;             // the job's records and markers ask; queries answer the stored status
constexpr WORD CHECK_QUERIES_AND_END = 5;    // queries and the end of the job ask; the end waits for a good status
// How long job A's end waits for a good status before the job is deleted in the spooler: several
// rounds of the end's status check.
constexpr DWORD JOB_END_WAIT_BEFORE_DELETION_MS = 4000;

// The block reads "ready": no status code and no code of the printer's behind it (some families
// keep their warnings in the native codes and leave the status code 0).
inline bool ReadsReady(const TPrinterStatus& status) {
  return status.nStatusCode == 0 &&
         std::all_of(std::begin(status.anNativeCodes), std::end(status.anNativeCodes), [](SHORT n) { return n == 0; });
}

// What a row says unless it says otherwise.
struct TRowDefaults {
  static constexpr const wchar_t* PORT = L"LAN001";
  // The healthy printer.
  template <class TPrinter>
  static void Script(TPrinter&) {}
  // What the spooler holds for the printer before its port opens (registry values, driver files).
  template <class TPrinter>
  static void Prepare(CSpoolerStandIn&, const std::wstring& /*strPrinter*/, TPrinter&) {}
  // A job with the family's records and markers: a settings record of the check type, a
  // job-information record and a status-request marker between the labels.
  static std::string CheckedJob(WORD wCheckType, const std::string& strLabel) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = wCheckType;
    return SettingsRecord(settings) + JobInformationRecord(1, 2, 0) + strLabel + StatusRequestMarker() + strLabel;
  }
  // The next job: a settings record that stores nothing (no job tracking), and two labels.
  static std::string NextJob(const std::string& strLabel) { return SettingsRecord({}) + strLabel + strLabel; }
  // What the stored status reads after a job whose checks the printer never answered.
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NO_ANSWER;
  // Offers in a row that take nothing before a job to the silent printer is ended.
  static constexpr int EMPTY_OFFERS = 2;
  // Whether the job after a given-up job asks as it does after the same job answered throughout;
  // not when the answered job taught the family a reply form it keeps across jobs.
  static constexpr bool ASKS_AS_AFTER_AN_ANSWERED_JOB = true;
  // Whether the first status query on the opened port asks the printer; a family that spaces its
  // queries answers it from the stored status, and has nothing to keep through the next test.
  static constexpr bool FIRST_QUERY_ASKS = true;
  // The status code a job-time check reads of the printer whose query read nQueryCode: the same,
  // unless the family's job-time check asks less than its query.
  static LONG JobTimeCode(LONG nQueryCode) { return nQueryCode; }
};

template <class TFamily>
class AfterAJobsEnd : public CPrintJobFixture<typename TFamily::TPrinter> {
protected:
  using TFixture = CPrintJobFixture<typename TFamily::TPrinter>;
  static constexpr DWORD FAILED_JOB_SECONDS = 10;

  AfterAJobsEnd() { this->strPrinter = L"Job End Printer"; }
  void SetUp() override {
    TFixture::SetUp();
    this->UseLanguage(TFamily::LANGUAGE);
    this->printer.WaitLikeANetworkPort();
    TFamily::Prepare(this->spooler, this->strPrinter, this->printer);
    OpenTheFreshPort();
    TFamily::Script(this->printer);
  }
  void OpenTheFreshPort() {
    this->spooler.ClosePort(this->hPort);
    this->hPort = this->spooler.OpenPort(TFamily::PORT, this->strPrinter, this->printer);
    ASSERT_NE(nullptr, this->hPort);
  }
  // Failed-job handling on: a job held longer than the time-out is given up and deleted.
  void DeleteFailedJobs() {
    this->SetDevmode(CDriverDevmode(200).LayoutA(TFamily::LANGUAGE, 0, FAILED_JOB_SECONDS, 1).Bytes());
  }
  // A job offered until nEmptyOffers offers in a row took nothing or a write failed, then ended.
  void OfferAndEnd(const std::string& strJob, int nEmptyOffers) {
    ASSERT_TRUE(this->StartJob());
    this->spooler.Write(this->hPort, strJob, 65536, nEmptyOffers);
    this->spooler.EndDoc(this->hPort);
  }

  // Job B after the same job A to a printer that answered throughout, and after jobA to the
  // printer switched off; then the printer answers again: job B reaches it as it did the first time.
  template <class FJobA>
  void ExpectTheNextJobWhole(FJobA jobA) {
    this->OpenTheFreshPort();
    this->RunJob(TFamily::CheckedJob(CHECK_QUERIES_AND_END));
    const TJobSeen answered = JobB();

    this->OpenTheFreshPort();
    this->printer.SwitchOff(true);
    jobA();
    this->printer.SwitchOff(false);
    const TJobSeen seen = JobB();
    EXPECT_TRUE(seen.outcome.bResult);
    EXPECT_EQ(answered.outcome.cbTaken, seen.outcome.cbTaken);
    if (TFamily::ASKS_AS_AFTER_AN_ANSWERED_JOB)
      EXPECT_EQ(answered.strData, seen.strData);
    else  // the labels and requests of the answered run, then what the family asks for an unknown reply form
      EXPECT_EQ(answered.strData, seen.strData.substr(0, answered.strData.size()));
    EXPECT_EQ(answered.vecCommands, seen.vecCommands);
  }

  // What the printer and the spooler saw of a job.
  struct TJobSeen {
    CSpoolerStandIn::TWriteOutcome outcome;
    std::string strData;
    std::vector<DWORD> vecCommands;
  };
  TJobSeen JobB() {
    const size_t nDocumentsBefore = this->printer.Documents().size();
    const auto run = this->RunJob(TFamily::NextJob());
    const auto vecDocuments = this->printer.Documents();
    TJobSeen seen{run.outcome, {}, this->spooler.Model().GetJob(this->strPrinter, run.dwJobId).vecCommands};
    if (vecDocuments.size() > nDocumentsBefore) seen.strData = vecDocuments[nDocumentsBefore].strData;
    return seen;
  }
};

TYPED_TEST_SUITE_P(AfterAJobsEnd);

// The check type keeps the query after the job from asking: it answers the stored status, which
// no check of the job got from the printer.
TYPED_TEST_P(AfterAJobsEnd, AJobToASilentPrinterLeavesNoReadyStatus) {
  this->printer.SwitchOff(true);
  this->OfferAndEnd(TypeParam::CheckedJob(CHECK_IN_JOB), TypeParam::EMPTY_OFFERS);
  const TPrinterStatus status = this->Block();
  EXPECT_EQ(TypeParam::NOT_REACHED_CODE, status.nStatusCode);
  EXPECT_NE(L"ok", OverallStatus(this->spooler, this->hPort, FULL_STATUS));
}

// The printer answers the job's first check with a status that lets the job go on, then stops
// answering: the job's later checks leave that status as it was.
TYPED_TEST_P(AfterAJobsEnd, AStatusThePrinterGaveStaysThroughTheChecksItLeavesUnanswered) {
  // A row without GoOnWarning: its family's block has no status of the printer that lets a job go
  // on (its status query never asks the printer, or its status code tells errors only).
  if constexpr (!requires(typename TypeParam::TPrinter& printer) { TypeParam::GoOnWarning(printer); }) {
    GTEST_SKIP() << "no status of the printer's in the block lets a job go on";
  } else {
    TypeParam::GoOnWarning(this->printer);
    ASSERT_FALSE(ReadsReady(this->Block()));
    const std::string strJob = TypeParam::CheckedJob(CHECK_IN_JOB);
    const size_t cbFirst = strJob.find(StatusRequestMarker());
    ASSERT_TRUE(this->StartJob());
    this->spooler.Write(this->hPort, strJob.substr(0, cbFirst), 65536, TypeParam::EMPTY_OFFERS);
    this->printer.SwitchOff(true);
    this->spooler.Write(this->hPort, strJob.substr(cbFirst), 65536, TypeParam::EMPTY_OFFERS);
    // The port is the job's: the query answers the status the job's checks stored.
    EXPECT_FALSE(ReadsReady(this->Block())) << "while the job's last check awaits its answer";
    this->spooler.EndDoc(this->hPort);
    EXPECT_FALSE(ReadsReady(this->Block()));
    EXPECT_NE(L"ok", OverallStatus(this->spooler, this->hPort, FULL_STATUS));
  }
}

// The printer answers every request at once; the job's last check starts a status chain that the
// job's end cuts short: the query after reads what the printer answered, as before the job.
TYPED_TEST_P(AfterAJobsEnd, AJobEndedBeforeItsStatusChainKeepsWhatThePrinterAnswered) {
  if (!TypeParam::FIRST_QUERY_ASKS) GTEST_SKIP() << "the first query answers the stored status";
  const TPrinterStatus before = this->Block();
  ASSERT_NE(STATUS_CODE_NO_ANSWER, before.nStatusCode);
  const auto run = this->RunJob(TypeParam::CheckedJob(CHECK_IN_JOB) + StatusRequestMarker());
  ASSERT_TRUE(run.outcome.bResult);
  EXPECT_EQ(TypeParam::JobTimeCode(before.nStatusCode), this->Block().nStatusCode);
}

// Job A waits at its end for a good status (check type 5) from a printer that does not answer,
// until failed-job handling gives it up. Then the printer answers: the next job reaches it whole.
TYPED_TEST_P(AfterAJobsEnd, TheJobAfterAJobGivenUpInItsStatusChainReachesThePrinterWhole) {
  this->DeleteFailedJobs();
  this->ExpectTheNextJobWhole([this] { this->OfferAndEnd(TypeParam::CheckedJob(CHECK_QUERIES_AND_END), 1000); });
}

// The same with failed-job handling off: job A's end waits until the job is deleted in the spooler.
TYPED_TEST_P(AfterAJobsEnd, TheJobAfterAJobDeletedInItsStatusChainReachesThePrinterWhole) {
  this->ExpectTheNextJobWhole([this] {
    const DWORD dwJobId = this->QueueJob();
    ASSERT_TRUE(this->spooler.StartDoc(this->hPort, this->strPrinter, dwJobId, L"Labels"));
    this->spooler.Write(this->hPort, TypeParam::CheckedJob(CHECK_QUERIES_AND_END), 65536, 1000);
    std::thread end([this] { this->spooler.EndDoc(this->hPort); });
    Sleep(JOB_END_WAIT_BEFORE_DELETION_MS);
    this->spooler.Model().With([&](auto& printers) { printers[this->strPrinter].mapJobs[dwJobId].dwStatus |= JOB_STATUS_DELETING; });
    end.join();
  });
}

REGISTER_TYPED_TEST_SUITE_P(AfterAJobsEnd, AJobToASilentPrinterLeavesNoReadyStatus,
                            AStatusThePrinterGaveStaysThroughTheChecksItLeavesUnanswered,
                            AJobEndedBeforeItsStatusChainKeepsWhatThePrinterAnswered,
                            TheJobAfterAJobGivenUpInItsStatusChainReachesThePrinterWhole,
                            TheJobAfterAJobDeletedInItsStatusChainReachesThePrinterWhole);

struct FamilyName {
  template <class TFamily>
  static std::string GetName(int) {
    return TFamily::NAME;
  }
};

}  // namespace JobEndStatus
