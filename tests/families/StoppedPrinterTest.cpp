// A printer that stops answering in the middle of a job (switched off, its cable out, its network
// gone) fails that job and nothing else. Job A goes to the switched-off printer and is ended while
// its answer is still awaited, or kept until its write fails; then the printer answers again. The
// next job, right after or after the longest answer limit, and the next status query must go as
// on a freshly opened port: the same bytes to the printer, the same reads, the same result.
//
// Each family's row: its printer, its language, a job that makes the monitor talk to the printer
// in the middle of the job, and how long the family waits for an answer at most.

#include "AnserPrinter.h"
#include "DriverRecords.h"
#include "EcbpPrinter.h"
#include "FamilyTestHelpers.h"
#include "Intercom5Printer.h"
#include "LinxPrinter.h"
#include "PrintJobFixture.h"
#include "SatoPrinter.h"
#include "VideojetWsiPrinter.h"
#include "framed/linx/CLinxCommandSenders.h"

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

  // Job B: the row's next job when it has one (a job of another kind, which shows what job A left
  // behind where the same job would not), else job A's.
  static std::string NextJob() {
    if constexpr (requires { TFamily::NextJob(); })
      return TFamily::NextJob();
    else
      return TFamily::Job();
  }

  TJobSeen JobB() {
    TJobSeen seen;
    const size_t nDocumentsBefore = this->printer.Documents().size();
    const int nReadsBefore = this->printer.ReadCount();
    const auto run = this->RunJob(NextJob());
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

// Rows whose jobs carry big-endian numbers.
struct TBigEndianRow : TRowDefaults {
  static std::string BigEndian(DWORD dwValue, size_t nSize) {
    std::string strBytes;
    for (size_t i = nSize; i-- > 0;) strBytes += static_cast<char>(dwValue >> (8 * i));
    return strBytes;
  }
};

struct Anser : TBigEndianRow {
  static constexpr const char* NAME = "Anser";
  using TPrinter = CAnserPrinter;
  static constexpr DWORD LANGUAGE = 96;
  // Two ready-made frames, select a message and print it; each goes only after the printer
  // answered the one before.
  static std::string Job() { return Frame(std::string("\x01\x20\x02\x01", 4) + "MSG-7") + Frame("\x01\x20\x02\x05"); }
  static std::string Frame(const std::string& strData) {
    return std::string(4, '\0') + BigEndian(static_cast<DWORD>(strData.size() + 4), 2) + std::string(1, '\0') +
           "\x64" + BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
  }
};

struct Ecbp : TBigEndianRow {
  static constexpr const char* NAME = "Ecbp";
  using TPrinter = CEcbpPrinter;
  static constexpr DWORD LANGUAGE = 97;
  // The coder's reader waits for an answer within one call, up to its time-out, so a job that
  // stops between two calls stops between two steps of a frame's exchange: job A is ended after
  // its first call, which moved its message download on to the enquiry.
  static constexpr int EMPTY_OFFERS_WHILE_AWAITED = 1;
  // Job A downloads a message: enquiry, the coder's message list, the number written into the
  // frame, enquiry, the frame.
  static std::string Job() { return Frame(0x9B, std::string(33, 'x')); }
  // Job B sends a command with its handshake, enquiry and frame: a step that job A left behind
  // would run before them.
  static std::string NextJob() { return Frame(0xEE, "\x05"); }
  // A command frame: command byte, length, data, block check.
  static std::string Frame(BYTE byCommand, const std::string& strData) {
    std::string strFrame = static_cast<char>(byCommand) + BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
    char cBCC = 0;
    for (char c : strFrame) cBCC ^= c;
    return strFrame + cBCC;
  }
};

struct Intercom5 : TBigEndianRow {
  static constexpr const char* NAME = "Intercom5";
  using TPrinter = CIntercom5Printer;
  static constexpr DWORD LANGUAGE = 70;
  // The print group's state is read, the running group stopped, a label selected and the group
  // started again.
  static std::string Job() {
    return "LABELDATA" + std::string("\x04\x01\x6A\x13\x01", 5) + std::string("\x07\x01\x04\x4C\x00", 5) +
           Block("/labels") + Block("Carton") + "MORE";
  }
  static std::string Block(const std::string& strBytes) {
    return BigEndian(static_cast<DWORD>(strBytes.size()), 4) + strBytes;
  }
};

struct Linx : TRowDefaults {
  static constexpr const char* NAME = "Linx";
  using TPrinter = CLinxPrinter;
  static constexpr DWORD LANGUAGE = 50;
  // Two commands, each followed by the coder's reply, which the monitor only reads.
  static std::string Job() {
    std::string strMessage = "CARTON01";
    strMessage.resize(18, '\0');
    return BuildLinxFrame(0x1E, strMessage) + BuildLinxFrame(0x05, std::string("\x05\0\0\0", 4));
  }
};

struct LinxJobProtocol : Linx {
  static constexpr const char* NAME = "LinxJobProtocol";
  static constexpr DWORD LANGUAGE = 51;
  // Around the commands the coder is asked for its message, stopped and waited for until idle,
  // and started again after them.
  static std::string Job() { return JobInformationRecord(1, 1, 0) + Linx::Job() + StatusRequestMarker(); }
};

struct VideojetWsi : TRowDefaults {
  static constexpr const char* NAME = "VideojetWsi";
  using TPrinter = CVideojetWsiPrinter;
  static constexpr DWORD LANGUAGE = 39;
  // Ink low, printhead ready: a status that a block nobody answered cannot pass for.
  static void Script(CVideojetWsiPrinter& printer) {
    std::vector<WORD> vecStatus(21, 0);
    vecStatus[4] = 0x40;
    vecStatus[13] = 0x05;
    printer.SetStatusValues(vecStatus);
  }
  // Job frames, each acknowledged by the printer; the status is checked along the job.
  static std::string Job() {
    return SettingsRecord({}) + Frame("M5") + Frame("L1") + StatusRequestMarker() + Frame("M3");
  }
  static std::string Frame(const std::string& strLetters) {
    return CVideojetWsiPrinter::Frame(strLetters, 0x11, "\x1C\x1D");
  }
};

using PolledCommandRows = ::testing::Types<Anser, Ecbp, Intercom5, Linx, LinxJobProtocol, VideojetWsi>;
INSTANTIATE_TYPED_TEST_SUITE_P(PolledCommand, AfterAStoppedPrinter, PolledCommandRows, FamilyName);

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

}  // namespace
