// A printer that stops answering in the middle of a job (switched off, its cable out, its network
// gone) fails that job and nothing else. Job A goes to the switched-off printer and is ended while
// its answer is still awaited, or kept until its write fails; then the printer answers again. The
// next job, right after or after the longest answer limit, and the next status query must go as
// on a freshly opened port: the same bytes to the printer, the same reads, the same result.
//
// Each family's row: its printer, its language, a job that makes the monitor talk to the printer
// in the middle of the job, and how long the family waits for an answer at most.

#include "DominoAPrinter.h"
#include "DominoPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "InMemoryRegistry.h"
#include "KiaroPrinter.h"
#include "KorthoPrinter.h"
#include "LeibingerPrinter.h"
#include "MectecPrinter.h"
#include "PagoPrinter.h"
#include "PrintJobFixture.h"
#include "SatoPrinter.h"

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
  // What the monitor finds of the printer besides its port: its driver's files, what the monitor
  // kept of it under the printer's name.
  template <class TPrinter>
  static void Prepare(CSpoolerStandIn&, const std::wstring& /*strPrinter*/, TPrinter&) {}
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
    TFamily::Prepare(this->spooler, this->strPrinter, this->printer);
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

using PolledStatusRows = ::testing::Types<Sato>;
INSTANTIATE_TYPED_TEST_SUITE_P(PolledStatus, AfterAStoppedPrinter, PolledStatusRows, FamilyName);

// --- Families that answer in XML or JSON ---

// --- Direct-query families with job commands of their own ---

// --- Direct-query families on their own plumbing ---

// The section's start clears the coder's counter and asks its status; the status marker asks the
// counter and the status again. A section of no labels: the marker holds a job until the coder
// counts the section's labels, so a coder that never answers would hold job A for good.
struct Domino : TRowDefaults {
  static constexpr const char* NAME = "Domino";
  using TPrinter = CDominoPrinter;
  static constexpr DWORD LANGUAGE = 17;
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;
  static std::string Job() {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = 7;
    return SettingsRecord(settings) + JobInformationRecord(1, 0, 0) + "LABELS" + StatusRequestMarker() + "MORE";
  }
};

// A store job whose message the kept name table and the coder both hold in slot 4: the coder's
// state is polled, the slot confirmed by its name, and the message updated there, every time alike.
struct DominoA : TRowDefaults {
  static constexpr const char* NAME = "DominoA";
  using TPrinter = CDominoAPrinter;
  static constexpr DWORD LANGUAGE = 42;
  static constexpr BYTE STORE = 2;
  static constexpr WORD SLOT = 4;
  static constexpr const wchar_t* MESSAGE_NAME = L"Labels";  // the fixture's document name
  static void Script(CDominoAPrinter& printer) { printer.PutMessage(STORE, SLOT, {MESSAGE_NAME, L"", "OLD", false}); }
  static void Prepare(CSpoolerStandIn& spooler, const std::wstring& strPrinter, CDominoAPrinter&) {
    std::vector<BYTE> vecTable(4 + 256 * 128 * sizeof(wchar_t), 0);
    memcpy(vecTable.data() + 4 + SLOT * 128 * sizeof(wchar_t), MESSAGE_NAME, wcslen(MESSAGE_NAME) * sizeof(wchar_t));
    spooler.Registry().SetValue(
        CInMemoryRegistry::CurrentUserKey(L"SOFTWARE\\Dastrel\\VornDrivers\\DominoA\\" + strPrinter),
        L"Store_" + std::to_wstring(STORE), REG_BINARY, vecTable);
  }
  static std::string Job() {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wStore = STORE;
    // The driver's store command: "!COMMAND!", the big-endian length, two header bytes, the message.
    const std::string strMessage = "MESSAGE";
    const std::string strCommand = std::string("!COMMAND!\0\0\0", 12) + char(strMessage.size() + 2) + "M" +
                                   std::string(1, '\0') + strMessage;
    return SettingsRecord(settings) + strCommand;
  }
};

// The batch start and its acknowledgement, the wait for the print's end, the batch complete.
struct Kortho : TRowDefaults {
  static constexpr const char* NAME = "Kortho";
  using TPrinter = CKorthoPrinter;
  static constexpr DWORD LANGUAGE = 27;
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;
  static std::string Job() {
    return SettingsRecord({}) + "LABEL" + JobInformationRecord(1, 1, 0) + StatusRequestMarker() + DroppedMarker("") +
           "TAIL";
  }
};

// The drain marker reads away the coder's answer to the command before it.
struct Leibinger : TRowDefaults {
  static constexpr const char* NAME = "Leibinger";
  using TPrinter = CLeibingerPrinter;
  static constexpr DWORD LANGUAGE = 26;
  static constexpr DWORD LONGEST_ANSWER_MS = 100;
  static std::string Job() { return "CMD1\r" + ESC + "##\x06" + "CMD2\r"; }
};

// The settings record's poll switches the printer's reports on and reads the report.
struct Pago : TRowDefaults {
  static constexpr const char* NAME = "Pago";
  using TPrinter = CPagoPrinter;
  static constexpr DWORD LANGUAGE = 28;
  static constexpr DWORD LONGEST_ANSWER_MS = 250;
  static std::string Job() { return SettingsRecord({}) + "LABEL"; }
};

// The quantity sends the message the field commands built, each frame answered by the coder.
struct Mectec : TRowDefaults {
  static constexpr const char* NAME = "Mectec";
  using TPrinter = CMectecPrinter;
  static constexpr DWORD LANGUAGE = 20;
  static constexpr DWORD LONGEST_ANSWER_MS = 10000;
  static std::string Job() {
    using namespace std::string_literals;
    const std::string strName = "Field1" + std::string(20, ' ');
    return "TEXT_CMD:" + strName + "HELLO\0\r\n"s + "QUANTITY:\x02" "01B000010\0\r\n"s;
  }
};

// The settings record's and the job-information record's polls ask the printer through its
// vendor's status library, each loading, asking and freeing it.
struct Kiaro : TRowDefaults {
  static constexpr const char* NAME = "Kiaro";
  using TPrinter = CKiaroPrinter;
  static constexpr DWORD LANGUAGE = 29;
  static constexpr DWORD LONGEST_ANSWER_MS = 1500;  // the wait for the maintenance utility's port
  static void Prepare(CSpoolerStandIn& spooler, const std::wstring& strPrinter, CKiaroPrinter& printer) {
    spooler.Model().With([&](auto& printers) {
      printers[strPrinter].strManufacturer = CKiaroPrinter::MANUFACTURER;
      printers[strPrinter].vecDependentFiles = printer.DependentFiles(BuildPath(CFLIB_STAND_IN));
    });
  }
  static std::string Job() { return SettingsRecord({}) + JobInformationRecord(1, 1, 0) + "LABEL"; }
};

using DirectOwnRows = ::testing::Types<Domino, DominoA, Kortho, Leibinger, Pago, Mectec, Kiaro>;
INSTANTIATE_TYPED_TEST_SUITE_P(DirectOwn, AfterAStoppedPrinter, DirectOwnRows, FamilyName);

// --- Direct-query families on the shared exchange ---

}  // namespace
