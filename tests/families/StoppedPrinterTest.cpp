// A printer that stops answering in the middle of a job (switched off, its cable out, its network
// gone) fails that job and nothing else. Job A goes to the switched-off printer and is ended while
// its answer is still awaited, or kept until its write fails; then the printer answers again. The
// next job, right after or after the longest answer limit, and the next status query must go as
// on a freshly opened port: the same bytes to the printer, the same reads, the same result.
//
// Each family's row: its printer, its language, a job that makes the monitor talk to the printer
// in the middle of the job, and how long the family waits for an answer at most.

#include "DriverRecords.h"
#include "EpsonPrinter.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "SatoPrinter.h"
#include "ZebraPrinter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace DriverRecords;

const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";

// What a row says unless it says otherwise.
struct TRowDefaults {
  // How the healthy printer answers.
  template <class TPrinter>
  static void Script(TPrinter&) {}
  // Offers in a row that take nothing before job A is ended with its answer still awaited.
  static constexpr int EMPTY_OFFERS_WHILE_AWAITED = 2;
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
    this->UseNetworkPort();
    TFamily::Script(this->printer);
  }

  // Job A: the printer is switched off; the job is offered until nEmptyOffers offers in a row took
  // nothing (its answer still awaited) or a write failed, and ended. Then the printer is back.
  void JobToASwitchedOffPrinter(int nEmptyOffers) {
    this->printer.SwitchOff(true);
    ASSERT_TRUE(this->StartJob());
    this->spooler.Write(this->hPort, TFamily::Job(), 65536, nEmptyOffers);
    this->spooler.EndDoc(this->hPort);
    this->printer.SwitchOff(false);
  }
  void JobToASwitchedOffPrinterEndedWhileItsAnswerIsAwaited() {
    JobToASwitchedOffPrinter(TFamily::EMPTY_OFFERS_WHILE_AWAITED);
  }
  // The port closed and opened again: a fresh record and fresh handlers on the same printer.
  void OpenTheFreshPort() {
    this->spooler.ClosePort(this->hPort);
    this->hPort = this->spooler.OpenPort(L"LAN001", this->strPrinter, this->printer);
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
  this->JobToASwitchedOffPrinter(1000);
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

// A SATMBI printer: each label start asks for status (every 100 bytes at most) and each label end
// waits for the printer's ACK.
struct SatoMbi : TRowDefaults {
  static constexpr const char* NAME = "SatoMbi";
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 16;
  static void Script(CSatoPrinter& printer) { printer.SetAckAfterLabels(true); }
  static std::string Job() {
    return SettingsRecord({}) + STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX + STX + ESC + "A" +
           ESC + "XMMORE" + ESC + "Q1" + ESC + "Z" + ETX;
  }
};

// The MD handshake meets the switched-off printer: nothing in this job asks for status, so the job
// gets as far as the handshake and waits it out.
struct SatoHandshake : TRowDefaults {
  static constexpr const char* NAME = "SatoHandshake";
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 1;
  static std::string Job() {
    return ESC + "##\x11" + STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX;
  }
};

// The job-time status of the other polled families: the settings record and the status-request
// marker between the labels each ask the printer. The settings of a tracked job stay in the handler;
// check type 10 lets the marker ask and leaves the status queries after the job asking, as the
// handler's own default does.
struct TPolledStatusRow : TRowDefaults {
  static std::string AskingForStatus(const std::string& strFirst, const std::string& strSecond) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = 10;
    return SettingsRecord(settings) + strFirst + StatusRequestMarker() + strSecond;
  }
};

struct Epson : TPolledStatusRow {
  static constexpr const char* NAME = "Epson";
  using TPrinter = CEpsonPrinter;
  static constexpr DWORD LANGUAGE = 32;
  static std::string Job() { return AskingForStatus("LABEL1", "LABEL2"); }
};

struct SLCS : TPolledStatusRow {
  static constexpr const char* NAME = "SLCS";
  using TPrinter = CSLCSPrinter;
  static constexpr DWORD LANGUAGE = 99;
  static std::string Job() { return AskingForStatus("^XA^FDone^XZ", "^XA^FDtwo^XZ"); }
};

struct SPPL : TPolledStatusRow {
  static constexpr const char* NAME = "SPPL";
  using TPrinter = CSPPLPrinter;
  static constexpr DWORD LANGUAGE = 93;
  static std::string Job() { return AskingForStatus("PRINTDATA", "MORE"); }
};

// The settings record's query teaches the machine the printer's reply form; the query between the
// labels asks in it.
struct Zebra : TPolledStatusRow {
  static constexpr const char* NAME = "Zebra";
  using TPrinter = CZebraPrinter;
  static constexpr DWORD LANGUAGE = 22;
  static std::string Job() { return AskingForStatus("^XA^FDone^FS^XZ", "^XA^FDtwo^FS^XZ"); }
};

// A tracked RFID label: the status-request marker behind it first collects the RFID data the
// printer sends back for the label, for up to 25 s. The settings ask the printer only at queries
// (check type 1), so the job to the switched-off printer gets as far as that read-back and waits it
// out; the status exchanges of a Zebra job are the row above.
struct ZebraRfid : TRowDefaults {
  static constexpr const char* NAME = "ZebraRfid";
  using TPrinter = CZebraPrinter;
  static constexpr DWORD LANGUAGE = 13;
  static constexpr DWORD LONGEST_ANSWER_MS = 25000;
  static constexpr const char* RFID_LABEL = "^XA^RFW,H^FD3000AB^FS^XZ";
  static void Script(CZebraPrinter& printer) {
    printer.ReportRfidDataOfEveryLabel("<EPCDATA>3000AB</EPCDATA><TIDDATA>E2801105</TIDDATA><RFIDEND>", RFID_LABEL);
  }
  static std::string Job() {
    TSettings settings;
    settings.bTrackingVersion = 3;
    settings.wCheckType = 1;
    return SettingsRecord(settings) + JobInformationRecord3(7, 1, 5, {128, 64, 0, 0}) + RFID_LABEL +
           StatusRequestMarker() + "^XA^FDnext^FS^XZ";
  }
};

using PolledStatusRows = ::testing::Types<Sato, SatoMbi, SatoHandshake, Epson, SLCS, SPPL, Zebra, ZebraRfid>;
INSTANTIATE_TYPED_TEST_SUITE_P(PolledStatus, AfterAStoppedPrinter, PolledStatusRows, FamilyName);

// --- Families that answer in XML or JSON ---

// --- Direct-query families with job commands of their own ---

// --- Direct-query families on their own plumbing ---

// --- Direct-query families on the shared exchange ---

}  // namespace
