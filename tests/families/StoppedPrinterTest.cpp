// A printer that stops answering in the middle of a job (switched off, its cable out, its network
// gone) fails that job and nothing else. Job A goes to the switched-off printer and is ended while
// its answer is still awaited, or kept until its write fails; then the printer answers again. The
// next job, right after or after the longest answer limit, and the next status query must go as
// on a freshly opened port: the same bytes to the printer, the same reads, the same result.
//
// Each family's row: its printer, its language, a job that makes the monitor talk to the printer
// in the middle of the job, and how long the family waits for an answer at most.

#include "BrotherPrinter.h"
#include "CabPrinter.h"
#include "DatamaxPrinter.h"
#include "DodoPrinter.h"
#include "DriverRecords.h"
#include "EasyPlugPrinter.h"
#include "FamilyTestHelpers.h"
#include "HitachiPrinter.h"
#include "ImajePrinter.h"
#include "LeonardoPrinter.h"
#include "MPCLPrinter.h"
#include "PrintJobFixture.h"
#include "ReinerPrinter.h"
#include "SatoPrinter.h"
#include "TSCPrinter.h"
#include "TiflexPrinter.h"
#include "ToshibaTECPrinter.h"
#include "ValentinPrinter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace DriverRecords;

const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";

// What a row says unless it says otherwise.
struct TRowDefaults {
  // The port: a network port, unless the family's printers answer only on others.
  static constexpr const wchar_t* PORT = L"LAN001";
  // How the healthy printer answers.
  template <class TPrinter>
  static void Script(TPrinter&) {}
  // How the printer stops answering for job A, and how it answers again after it: switched off,
  // then on. A family whose exchange has several steps may let the printer stop in the middle.
  template <class TPrinter>
  static void StopAnswering(TPrinter& printer) {
    printer.SwitchOff(true);
  }
  template <class TPrinter>
  static void AnswerAgain(TPrinter& printer) {
    printer.SwitchOff(false);
  }
  // Offers in a row that take nothing before job A is ended with its answer still awaited.
  static constexpr int EMPTY_OFFERS_WHILE_AWAITED = 2;
  // Offers in a row that take nothing before job A, kept until its write fails, is ended. A family
  // that holds its job while the printer is not reached, and asks again, is kept for a few answer
  // limits instead.
  static constexpr int EMPTY_OFFERS_WHILE_KEPT = 1000;
  // The least time between two status checks the family keeps, counted from the making of its
  // handler too: a status query before it ends answers the stored status without asking.
  static constexpr DWORD STATUS_CHECK_SPACING_MS = 0;
  // The longest the family waits for an answer (the reader's time-out).
  static constexpr DWORD LONGEST_ANSWER_MS = 20000;
};

// What the printer and the spooler saw of a job.
struct TJobSeen {
  CSpoolerStandIn::TWriteOutcome outcome;
  std::string strData;  // the bytes of the job's document
  int nDocuments = 0;   // documents opened on the lower port
  int nReads = 0;
  std::vector<DWORD> vecCommands;
  std::wstring strText;
};

// What a status query answered and what it cost at the printer.
struct TQuerySeen {
  TPrinterStatus block{};
  std::wstring strReport;
  std::string strSent;
  int nReads = 0;
};

template <class TFamily>
class AfterAStoppedPrinter : public CPrintJobFixture<typename TFamily::TPrinter> {
protected:
  using TFixture = CPrintJobFixture<typename TFamily::TPrinter>;
  AfterAStoppedPrinter() { this->strPrinter = L"Stopped Printer"; }
  void SetUp() override {
    TFixture::SetUp();
    this->UseLanguage(TFamily::LANGUAGE);
    this->printer.WaitLikeANetworkPort();
    OpenTheFreshPort();
    TFamily::Script(this->printer);
  }

  // Job A: the printer stops answering; the job is offered until nEmptyOffers offers in a row took
  // nothing (its answer still awaited) or a write failed, and ended. Then the printer is back.
  void JobToASwitchedOffPrinter(int nEmptyOffers) {
    TFamily::StopAnswering(this->printer);
    ASSERT_TRUE(this->StartJob());
    this->spooler.Write(this->hPort, TFamily::Job(), 65536, nEmptyOffers);
    this->spooler.EndDoc(this->hPort);
    TFamily::AnswerAgain(this->printer);
  }
  void JobToASwitchedOffPrinterEndedWhileItsAnswerIsAwaited() {
    JobToASwitchedOffPrinter(TFamily::EMPTY_OFFERS_WHILE_AWAITED);
  }
  // The port closed and opened again: a fresh record and fresh handlers on the same printer.
  void OpenTheFreshPort() {
    this->spooler.ClosePort(this->hPort);
    this->hPort = this->spooler.OpenPort(TFamily::PORT, this->strPrinter, this->printer);
    ASSERT_NE(nullptr, this->hPort);
  }

  TJobSeen JobB() {
    TJobSeen seen;
    const size_t nDocumentsBefore = this->printer.Documents().size();
    const int nReadsBefore = this->printer.ReadCount();
    const auto run = this->RunJob(TFamily::Job());
    const std::vector<CSimulatedPrinter::TDocument> vecDocuments = this->printer.Documents();
    seen.outcome = run.outcome;
    seen.nDocuments = static_cast<int>(vecDocuments.size() - nDocumentsBefore);
    if (seen.nDocuments > 0) seen.strData = vecDocuments[nDocumentsBefore].strData;
    seen.nReads = this->printer.ReadCount() - nReadsBefore;
    seen.vecCommands = this->spooler.Model().GetJob(this->strPrinter, run.dwJobId).vecCommands;
    seen.strText = this->LastJobText(run.dwJobId);
    return seen;
  }
  TQuerySeen Query() {
    if (TFamily::STATUS_CHECK_SPACING_MS != 0) {
      // A family that spaces its checks is asked once the spacing is over (the tick count moves in
      // steps of several milliseconds); the first query, from the stored status, makes the handler
      // of a fresh port.
      this->Block();
      Sleep(TFamily::STATUS_CHECK_SPACING_MS + 100);
    }
    TQuerySeen seen;
    const size_t cbSentBefore = this->printer.Received().size();
    const int nReadsBefore = this->printer.ReadCount();
    seen.block = this->Block();
    seen.strReport = ReportText(this->spooler, this->hPort, FULL_STATUS);
    seen.strSent = this->printer.Received().substr(cbSentBefore);
    seen.nReads = this->printer.ReadCount() - nReadsBefore;
    return seen;
  }

  static void ExpectSame(const TJobSeen& fresh, const TJobSeen& seen) {
    EXPECT_EQ(fresh.outcome.bResult, seen.outcome.bResult);
    EXPECT_EQ(fresh.outcome.dwError, seen.outcome.dwError);
    EXPECT_EQ(fresh.outcome.cbTaken, seen.outcome.cbTaken);
    EXPECT_EQ(fresh.nDocuments, seen.nDocuments);
    EXPECT_EQ(fresh.strData, seen.strData);
    EXPECT_EQ(fresh.nReads, seen.nReads);
    EXPECT_EQ(fresh.vecCommands, seen.vecCommands);
    EXPECT_EQ(fresh.strText, seen.strText);
  }
  static void ExpectSame(const TQuerySeen& fresh, const TQuerySeen& seen) {
    EXPECT_EQ(fresh.block.nStatusCode, seen.block.nStatusCode);
    EXPECT_EQ(0, memcmp(fresh.block.anNativeCodes, seen.block.anNativeCodes, sizeof(seen.block.anNativeCodes)));
    EXPECT_EQ(fresh.strReport, seen.strReport);
    EXPECT_EQ(fresh.strSent, seen.strSent);
    EXPECT_EQ(fresh.nReads, seen.nReads);
  }
};

TYPED_TEST_SUITE_P(AfterAStoppedPrinter);

TYPED_TEST_P(AfterAStoppedPrinter, TheNextJobRightAfterGoesAsOnAFreshPort) {
  this->JobToASwitchedOffPrinterEndedWhileItsAnswerIsAwaited();
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextJobAfterTheLongestAnswerLimitGoesAsOnAFreshPort) {
  this->JobToASwitchedOffPrinterEndedWhileItsAnswerIsAwaited();
  Sleep(TypeParam::LONGEST_ANSWER_MS);
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextStatusQueryAsksThePrinterAsOnAFreshPort) {
  this->JobToASwitchedOffPrinterEndedWhileItsAnswerIsAwaited();
  const TQuerySeen seen = this->Query();
  this->OpenTheFreshPort();
  this->ExpectSame(this->Query(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextJobAfterAJobKeptUntilItFailedGoesAsOnAFreshPort) {
  this->JobToASwitchedOffPrinter(TypeParam::EMPTY_OFFERS_WHILE_KEPT);
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

REGISTER_TYPED_TEST_SUITE_P(AfterAStoppedPrinter, TheNextJobRightAfterGoesAsOnAFreshPort,
                            TheNextJobAfterTheLongestAnswerLimitGoesAsOnAFreshPort,
                            TheNextStatusQueryAsksThePrinterAsOnAFreshPort,
                            TheNextJobAfterAJobKeptUntilItFailedGoesAsOnAFreshPort);

struct FamilyName {
  template <class TFamily>
  static std::string GetName(int) {
    return TFamily::NAME;
  }
};

// The rows, by kind of family.

// --- Polled families with job commands of their own ---

// --- Polled families that ask for status during the job ---

struct Sato : TRowDefaults {
  static constexpr const char* NAME = "Sato";
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 1;
  // The settings record asks for status; the MD handshake is exchanged with the printer.
  static std::string Job() {
    return SettingsRecord({}) + ESC + "##\x11" + STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX +
           STX + ESC + "A" + ESC + "XMMORE" + ESC + "Q1" + ESC + "Z" + ETX;
  }
};

using PolledStatusRows = ::testing::Types<Sato>;
INSTANTIATE_TYPED_TEST_SUITE_P(PolledStatus, AfterAStoppedPrinter, PolledStatusRows, FamilyName);

// --- Families that answer in XML or JSON ---

// --- Direct-query families with job commands of their own ---

// --- Direct-query families on their own plumbing ---

// --- Direct-query families on the shared exchange ---

// The settings record and the job-information record each ask the printer in the job (the
// driver's default status check), and hold the label data until the answer came.
std::string RecordsAndLabels() { return SettingsRecord({}) + "LABEL-1" + JobInformationRecord(1, 1, 0) + "LABEL-2"; }

struct Brother : TRowDefaults {
  static constexpr const char* NAME = "Brother";
  using TPrinter = CBrotherPrinter;
  static constexpr DWORD LANGUAGE = 69;
  static constexpr const wchar_t* PORT = L"USB001";  // its printers answer on serial and USB ports only
  static constexpr int EMPTY_OFFERS_WHILE_KEPT = 100;  // a printer not reached holds the job
  static std::string Job() { return RecordsAndLabels(); }
};

struct Cab : TRowDefaults {
  static constexpr const char* NAME = "Cab";
  using TPrinter = CCabPrinter;
  static constexpr DWORD LANGUAGE = 10;
  static std::string Job() { return RecordsAndLabels(); }
};

struct Datamax : TRowDefaults {
  static constexpr const char* NAME = "Datamax";
  using TPrinter = CDatamaxPrinter;
  static constexpr DWORD LANGUAGE = 14;
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;
  static std::string Job() { return RecordsAndLabels(); }
};

struct Dodo : TRowDefaults {
  static constexpr const char* NAME = "Dodo";
  using TPrinter = CDodoPrinter;
  static constexpr DWORD LANGUAGE = 62;
  static std::string Job() { return RecordsAndLabels(); }  // only the job-information record asks
};

struct EasyPlug : TRowDefaults {
  static constexpr const char* NAME = "EasyPlug";
  using TPrinter = CEasyPlugPrinter;
  static constexpr DWORD LANGUAGE = 18;
  static constexpr int EMPTY_OFFERS_WHILE_KEPT = 20;  // a printer not reached holds the job
  static std::string Job() { return RecordsAndLabels(); }
};

// The check behind each command reads the coder's answer to it.
struct HitachiSerial : TRowDefaults {
  static constexpr const char* NAME = "HitachiSerial";
  using TPrinter = CHitachiPrinter;
  static constexpr DWORD LANGUAGE = 31;
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;
  static void Script(CHitachiPrinter& printer) { printer.SetSerial(true); }
  static std::string Job() { return "\x02" "CMD1\x03" + ESC + "##\x06" + "\x02" "CMD2\x03" + ESC + "##\x06" + "MORE"; }
};

struct HitachiModbus : TRowDefaults {
  static constexpr const char* NAME = "HitachiModbus";
  using TPrinter = CHitachiPrinter;
  static constexpr DWORD LANGUAGE = 44;
  static std::string Job() {
    return CHitachiPrinter::WriteSingleRegister(1, 3, 0x0102) + ESC + "##\x06" +
           CHitachiPrinter::WriteMultipleRegisters(2, 10, {1, 2, 3}) + ESC + "##\x06" + "MORE";
  }
};

struct Imaje : TRowDefaults {
  static constexpr const char* NAME = "Imaje";
  using TPrinter = CImajePrinter;
  static constexpr DWORD LANGUAGE = 8;
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;
  static std::string Job() { return RecordsAndLabels(); }
};

struct Leonardo : TRowDefaults {
  static constexpr const char* NAME = "Leonardo";
  using TPrinter = CLeonardoPrinter;
  static constexpr DWORD LANGUAGE = 43;
  static std::string Job() { return SettingsRecord({}) + "LASERFILE"; }  // only the settings record asks
};

struct MPCL : TRowDefaults {
  static constexpr const char* NAME = "MPCL";
  using TPrinter = CMPCLPrinter;
  static constexpr DWORD LANGUAGE = 64;
  static std::string Job() { return RecordsAndLabels(); }
};

// The printer reports an online data error and stops answering while its answer to "{J,4}" is
// awaited. On a USB port the four seconds of that wait outlast job A.
struct MPCLFollowUp : MPCL {
  static constexpr const char* NAME = "MPCLFollowUp";
  static constexpr const wchar_t* PORT = L"USB001";
  static void StopAnswering(CMPCLPrinter& printer) {
    printer.SetStatus('H', '@');
    printer.AnswerOnly(1);
  }
  static void AnswerAgain(CMPCLPrinter& printer) {
    printer.SetStatus('@', '@');
    printer.AnswerOnly(-1);
  }
};

struct Reiner : TRowDefaults {
  static constexpr const char* NAME = "Reiner";
  using TPrinter = CReinerPrinter;
  static constexpr DWORD LANGUAGE = 36;
  static constexpr DWORD STATUS_CHECK_SPACING_MS = 10000;  // its status is asked at most every ten seconds
  static std::string Job() { return RecordsAndLabels(); }
};

struct Tiflex : TRowDefaults {
  static constexpr const char* NAME = "Tiflex";
  using TPrinter = CTiflexPrinter;
  static constexpr DWORD LANGUAGE = 59;
  static std::string Job() { return RecordsAndLabels(); }
};

struct ToshibaTEC : TRowDefaults {
  static constexpr const char* NAME = "ToshibaTEC";
  using TPrinter = CToshibaTECPrinter;
  static constexpr DWORD LANGUAGE = 67;
  static constexpr int EMPTY_OFFERS_WHILE_KEPT = 20;  // a printer not reached holds the job
  static std::string Job() { return RecordsAndLabels(); }
};

struct TSC : TRowDefaults {
  static constexpr const char* NAME = "TSC";
  using TPrinter = CTSCPrinter;
  static constexpr DWORD LANGUAGE = 45;
  static constexpr int EMPTY_OFFERS_WHILE_KEPT = 20;  // a printer not reached holds the job
  static std::string Job() { return RecordsAndLabels(); }
};

struct Valentin : TRowDefaults {
  static constexpr const char* NAME = "Valentin";
  using TPrinter = CValentinPrinter;
  static constexpr DWORD LANGUAGE = 52;
  static std::string Job() { return RecordsAndLabels(); }
};

using DirectQueryRows = ::testing::Types<Brother, Cab, Datamax, Dodo, EasyPlug, HitachiSerial, HitachiModbus, Imaje,
                                         Leonardo, MPCL, MPCLFollowUp, Reiner, Tiflex, ToshibaTEC, TSC, Valentin>;
INSTANTIATE_TYPED_TEST_SUITE_P(DirectQuery, AfterAStoppedPrinter, DirectQueryRows, FamilyName);

}  // namespace
