// A printer that stops answering in the middle of a job (switched off, its cable out, its network
// gone) fails that job and nothing else. Job A goes to the switched-off printer and is ended while
// its answer is still awaited, or kept until its write fails; then the printer answers again. The
// next job, right after or after the longest answer limit, and the next status query must go as
// on a freshly opened port: the same bytes to the printer, the same reads, the same result.
//
// Each family's row: its printer, its language, a job that makes the monitor talk to the printer
// in the middle of the job, and how long the family waits for an answer at most. Some of the rows
// also show that while the stopped printer's job ends, another port of the family goes on.

#include "AnserPrinter.h"
#include "BrotherPrinter.h"
#include "CabPrinter.h"
#include "ClarityPrinter.h"
#include "DCPPrinter.h"
#include "DatamaxPrinter.h"
#include "DiagraphPrinter.h"
#include "DodoPrinter.h"
#include "DominoAPrinter.h"
#include "DominoPrinter.h"
#include "DriverRecords.h"
#include "EasyPlugPrinter.h"
#include "EcbpPrinter.h"
#include "EpsonPrinter.h"
#include "FamilyJobParts.h"
#include "FamilyTestHelpers.h"
#include "HitachiPrinter.h"
#include "ImajePrinter.h"
#include "InMemoryRegistry.h"
#include "Intercom5Printer.h"
#include "IntermecPrinter.h"
#include "KeyencePrinter.h"
#include "KiaroPrinter.h"
#include "KoenigBauerPrinter.h"
#include "KorthoPrinter.h"
#include "LeibingerPrinter.h"
#include "LeonardoPrinter.h"
#include "LinxPrinter.h"
#include "MPCLPrinter.h"
#include "MacsaPrinter.h"
#include "MectecPrinter.h"
#include "MperiaPrinter.h"
#include "PagoPrinter.h"
#include "PrintJobFixture.h"
#include "ReaJetPrinter.h"
#include "ReinerPrinter.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "SatoPrinter.h"
#include "TSCPrinter.h"
#include "TiflexPrinter.h"
#include "ToshibaTECPrinter.h"
#include "TwoPortsFixture.h"
#include "UltimatePrinter.h"
#include "ValentinPrinter.h"
#include "VideojetWsiPrinter.h"
#include "WeberBluhmPrinter.h"
#include "XmlStatusPrinter.h"
#include "ZebraPrinter.h"
#include "framed/linx/CLinxCommandSenders.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace DriverRecords;
using namespace FamilyJobParts;

const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";

// What a row says unless it says otherwise.
struct TRowDefaults {
  // The port: a network port, unless the family's printers answer only on others.
  static constexpr const wchar_t* PORT = L"LAN001";
  // How the healthy printer answers.
  template <class TPrinter>
  static void Script(TPrinter&) {}
  // What the monitor finds of the printer besides its port: its driver's files, what the monitor
  // kept of it under the printer's name.
  template <class TPrinter>
  static void Prepare(CSpoolerStandIn&, const std::wstring& /*strPrinter*/, TPrinter&) {}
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
    TFamily::Prepare(this->spooler, this->strPrinter, this->printer);
  }

  // Job A: the printer stops answering; the job is offered until nEmptyOffers offers in a row took
  // nothing (its answer still awaited) or a write failed, and ended. Then the printer is back.
  void JobToAStoppedPrinter(int nEmptyOffers) {
    TFamily::StopAnswering(this->printer);
    ASSERT_TRUE(this->StartJob());
    this->spooler.Write(this->hPort, TFamily::Job(), 65536, nEmptyOffers);
    this->spooler.EndDoc(this->hPort);
    TFamily::AnswerAgain(this->printer);
  }
  void JobToAStoppedPrinterEndedWhileItsAnswerIsAwaited() {
    JobToAStoppedPrinter(TFamily::EMPTY_OFFERS_WHILE_AWAITED);
  }
  // The port closed and opened again: a fresh record and fresh handlers on the same printer.
  void OpenTheFreshPort() {
    this->spooler.ClosePort(this->hPort);
    this->hPort = this->spooler.OpenPort(TFamily::PORT, this->strPrinter, this->printer);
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
  this->JobToAStoppedPrinterEndedWhileItsAnswerIsAwaited();
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextJobAfterTheLongestAnswerLimitGoesAsOnAFreshPort) {
  this->JobToAStoppedPrinterEndedWhileItsAnswerIsAwaited();
  Sleep(TypeParam::LONGEST_ANSWER_MS);
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextStatusQueryAsksThePrinterAsOnAFreshPort) {
  this->JobToAStoppedPrinterEndedWhileItsAnswerIsAwaited();
  const TQuerySeen seen = this->Query();
  this->OpenTheFreshPort();
  this->ExpectSame(this->Query(), seen);
}

TYPED_TEST_P(AfterAStoppedPrinter, TheNextJobAfterAJobKeptUntilItFailedGoesAsOnAFreshPort) {
  this->JobToAStoppedPrinter(TypeParam::EMPTY_OFFERS_WHILE_KEPT);
  const TJobSeen seen = this->JobB();
  this->OpenTheFreshPort();
  this->ExpectSame(this->JobB(), seen);
}

REGISTER_TYPED_TEST_SUITE_P(AfterAStoppedPrinter, TheNextJobRightAfterGoesAsOnAFreshPort,
                            TheNextJobAfterTheLongestAnswerLimitGoesAsOnAFreshPort,
                            TheNextStatusQueryAsksThePrinterAsOnAFreshPort,
                            TheNextJobAfterAJobKeptUntilItFailedGoesAsOnAFreshPort);

// Two ports of one family at once, each on a printer of its own. Printer A stops answering: its
// job is ended while an answer is awaited, and with failed-job handling on, its end waits out the
// failed-job time-out and asks for the answer once more. That is A's business alone: port B's first
// status query and its first job go on meanwhile, as they would with no port A at all.
template <class TFamily>
class AnotherPortOfTheFamily : public CTwoPortsFixture<typename TFamily::TPrinter> {
protected:
  // Longer than all port B does (a few network read time-outs at most).
  static constexpr DWORD FAILED_JOB_SECONDS = 20;

  void SetUp() override {
    this->OpenPorts(TFamily::LANGUAGE, FAILED_JOB_SECONDS);
    TFamily::Script(this->printerA);
    TFamily::Script(this->printerB);
  }
};

TYPED_TEST_SUITE_P(AnotherPortOfTheFamily);

TYPED_TEST_P(AnotherPortOfTheFamily, GoesOnWhileAStoppedPrintersJobEndsAwaitingItsAnswer) {
  TypeParam::StopAnswering(this->printerA);
  ASSERT_TRUE(this->StartJob(this->hPortA, this->PRINTER_A));
  this->spooler.Write(this->hPortA, TypeParam::Job(), 65536, TypeParam::EMPTY_OFFERS_WHILE_AWAITED);
  this->EndJobOnAInTheBackground();

  const TPrinterStatus status = StatusBlock(this->spooler, this->hPortB);
  const std::string strJob = TypeParam::Job();
  ASSERT_TRUE(this->StartJob(this->hPortB, this->PRINTER_B));
  const CSpoolerStandIn::TWriteOutcome outcome = this->spooler.Write(this->hPortB, strJob);
  EXPECT_TRUE(this->spooler.EndDoc(this->hPortB));

  EXPECT_TRUE(this->DoneWhileAsJobEnds()) << "port B waited for A's job to end";
  EXPECT_NE(STATUS_CODE_NO_ANSWER, status.nStatusCode) << "B's printer was not asked";
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
}

REGISTER_TYPED_TEST_SUITE_P(AnotherPortOfTheFamily, GoesOnWhileAStoppedPrintersJobEndsAwaitingItsAnswer);

struct FamilyName {
  template <class TFamily>
  static std::string GetName(int) {
    return TFamily::NAME;
  }
};

// The rows, by kind of family.

// --- Polled families with job commands of their own ---

struct Anser : TRowDefaults {
  static constexpr const char* NAME = "Anser";
  using TPrinter = CAnserPrinter;
  static constexpr DWORD LANGUAGE = 96;
  // Two ready-made frames, select a message and print it; each goes only after the printer
  // answered the one before.
  static std::string Job() {
    return AnserFrame(std::string("\x01\x20\x02\x01", 4) + "MSG-7") + AnserFrame("\x01\x20\x02\x05");
  }
};

struct Ecbp : TRowDefaults {
  static constexpr const char* NAME = "Ecbp";
  using TPrinter = CEcbpPrinter;
  static constexpr DWORD LANGUAGE = 97;
  // The coder's reader waits for an answer within one call, up to its time-out, so a job that
  // stops between two calls stops between two steps of a frame's exchange: job A is ended after
  // its first call, which moved its message download on to the enquiry.
  static constexpr int EMPTY_OFFERS_WHILE_AWAITED = 1;
  // Job A downloads a message: enquiry, the coder's message list, the number written into the
  // frame, enquiry, the frame.
  static std::string Job() { return EcbpFrame(0x9B, std::string(33, 'x')); }
  // Job B sends a command with its handshake, enquiry and frame: a step that job A left behind
  // would run before them.
  static std::string NextJob() { return EcbpFrame(0xEE, "\x05"); }
};

struct Intercom5 : TRowDefaults {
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

// A settings record the monitor stores (a tracking version below 255), so that the job asks for
// the printer's status there.
std::string JobTimeStatusSettings(WORD wMode = 0) {
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wMode = wMode;
  return SettingsRecord(settings);
}

struct XmlStatus : TRowDefaults {
  static constexpr const char* NAME = "XmlStatus";
  using TPrinter = CXmlStatusPrinter;
  static constexpr DWORD LANGUAGE = 100;
  static std::string Job() { return JobTimeStatusSettings() + "LABEL"; }
};

struct KoenigBauer : TRowDefaults {
  static constexpr const char* NAME = "KoenigBauer";
  using TPrinter = CKoenigBauerPrinter;
  static constexpr DWORD LANGUAGE = 65;
  static std::string Job() { return JobTimeStatusSettings() + "LABEL"; }
};

struct Diagraph : TRowDefaults {
  static constexpr const char* NAME = "Diagraph";
  using TPrinter = CDiagraphPrinter;
  static constexpr DWORD LANGUAGE = 94;
  static std::string Job() { return JobTimeStatusSettings() + "<Print Copies='2'></Print>\n"; }
};

// The envelope dialect's printers read their job as UTF-16 text.
std::string Utf16Text(const std::string& strText) {
  std::string strBytes;
  for (char c : strText) strBytes += std::string{c, '\0'};
  return strBytes;
}

// The job-time status poll of the envelope dialect.
struct DCPStatus : TRowDefaults {
  static constexpr const char* NAME = "DCPStatus";
  using TPrinter = CDCPPrinter;
  static constexpr DWORD LANGUAGE = 21;
  static std::string Job() { return JobTimeStatusSettings() + Utf16Text("LABEL"); }
};

// An envelope command: the printer's CmdOK is read after the envelope went out as job data.
struct DCPEnvelopeCommand : TRowDefaults {
  static constexpr const char* NAME = "DCPEnvelopeCommand";
  using TPrinter = CDCPPrinter;
  static constexpr DWORD LANGUAGE = 21;
  static std::string Job() {
    return Utf16Text("<Envelope><Header sender=\"QVDR\" receiver=\"Actor1\"/><Body><SelectJob act=\"1201\"/></Body>"
                 "</Envelope>\r\nLABEL");
  }
};

// A laser JSON command, sent and its answer awaited over the command exchange.
struct DCPLaserCommand : TRowDefaults {
  static constexpr const char* NAME = "DCPLaserCommand";
  using TPrinter = CDCPPrinter;
  static constexpr DWORD LANGUAGE = 91;
  static void Script(CDCPPrinter& printer) { printer.SetDialect(CDCPPrinter::EDialect::Json); }
  static std::string Job() {
    return "{\"id\": \"LoadJobResponse\", \"jsonrpc\": \"2.0\", \"method\": \"LoadJob\", \"params\": "
           "[\"JOB-9\"]}\r\n";
  }
};

// Each message of the job is checked against the controller's reply; the settings record's
// job-time poll asks for the installation's status and opens the job's document anew.
struct Mperia : TRowDefaults {
  static constexpr const char* NAME = "Mperia";
  using TPrinter = CMperiaPrinter;
  static constexpr DWORD LANGUAGE = 55;
  static std::string Job() {
    return "<request>\r\n  <loadMessage name='Label7'/>\r\n</request>\r\n" + JobTimeStatusSettings(1) +
           "<request>\r\n  <loadMessage name='Label8'/>\r\n</request>\r\n";
  }
};

// The driver's status marker reads the printer's device status record: "QVMGetStatus" answers
// what it said. (A socket command waits up to five minutes for an answer the stopped printer never
// sends, too long for this table: its tests are the family's own.)
struct ReaJet : TRowDefaults {
  static constexpr const char* NAME = "ReaJet";
  using TPrinter = CReaJetPrinter;
  static constexpr DWORD LANGUAGE = 83;
  // A record for job B on either port; a printer switched off hands none over.
  static void Script(CReaJetPrinter& printer) {
    for (int nJob = 0; nJob < 2; ++nJob) printer.QueueDeviceStatus(0, 0, 3, "Line1", "ready");
  }
  static std::string Job() { return "LABEL" + DroppedMarker("") + "MORE"; }
};

using XmlRows =
    ::testing::Types<XmlStatus, KoenigBauer, Diagraph, DCPStatus, DCPEnvelopeCommand, DCPLaserCommand, Mperia, ReaJet>;
INSTANTIATE_TYPED_TEST_SUITE_P(Xml, AfterAStoppedPrinter, XmlRows, FamilyName);

// --- Direct-query families with job commands of their own ---

struct WeberBluhm : TRowDefaults {
  static constexpr const char* NAME = "WeberBluhm";
  using TPrinter = CWeberBluhmPrinter;
  static constexpr DWORD LANGUAGE = 49;
  // The printer answers ESC "EX----;" CR with "Ok" CR before the job goes on.
  static std::string Job() { return "LABEL" + ESC + "EX----;\r" + "MORE"; }
};

struct Keyence : TRowDefaults {
  static constexpr const char* NAME = "Keyence";
  using TPrinter = CKeyencePrinter;
  static constexpr DWORD LANGUAGE = 71;
  // The coder echoes each command before the next goes out.
  static std::string Job() { return "AB1\rCD2\r"; }
};

struct Ultimate : TRowDefaults {
  static constexpr const char* NAME = "Ultimate";
  using TPrinter = CUltimatePrinter;
  static constexpr DWORD LANGUAGE = 74;
  // The settings record asks "GetStatus;", then each line is answered before the next goes out.
  static std::string Job() { return SettingsRecord({}) + "SetText(A);\r\nMark();\r\n"; }
};

struct Macsa : TRowDefaults {
  static constexpr const char* NAME = "Macsa";
  using TPrinter = CMacsaPrinter;
  static constexpr DWORD LANGUAGE = 35;
  // Behind the job-information marker a message file: the coder's status, then the file announced,
  // sent in acknowledged blocks and its end asked for.
  static std::string Job() { return JobInformationRecord(1, 1, 0) + "<message>LABEL</message>"; }
};

// A Clarity job is made of the printer's frames: a job request, answered before the job goes on.
std::string ClarityJobRequest(const std::string& strText) {
  std::string strPayload = {'\x10', '\x50'};  // the job request's tag
  const DWORD dwLength = static_cast<DWORD>(6 + strText.size());
  strPayload.append(reinterpret_cast<const char*>(&dwLength), sizeof(dwLength));
  return CClarityPrinter::Frame(0x13, strPayload + strText);
}
std::string ClaritySettings(WORD wFlags) {
  TSettings settings;
  settings.bTrackingVersion = 2;  // the record's flags count
  settings.wFlags = wFlags;
  return SettingsRecord(settings);
}

struct ClarityPoll : TRowDefaults {
  static constexpr const char* NAME = "ClarityPoll";
  using TPrinter = CClarityPrinter;
  static constexpr DWORD LANGUAGE = 41;
  // The settings record runs the job-time poll: the status flags, then the acknowledgement.
  static std::string Job() { return ClaritySettings(0) + "LABEL"; }
};

struct ClarityFrames : TRowDefaults {
  static constexpr const char* NAME = "ClarityFrames";
  using TPrinter = CClarityPrinter;
  static constexpr DWORD LANGUAGE = 73;
  // No job-time poll; the job's request frame waits for the printer's answer.
  static std::string Job() {
    return ClaritySettings(2) + ClarityJobRequest("one") + CClarityPrinter::Frame(0x17, "") + "LABEL";
  }
};

// The Intermec dialects ask for status at the settings record.
struct IntermecDP : TRowDefaults {
  static constexpr const char* NAME = "IntermecDP";
  using TPrinter = CIntermecPrinter;
  static constexpr DWORD LANGUAGE = 4;
  static std::string Job() { return SettingsRecord({}) + "LABEL"; }
  static constexpr DWORD LONGEST_ANSWER_MS = 5000;  // the "prstat:" report's limit
};

struct IntermecESIM : IntermecDP {
  static constexpr const char* NAME = "IntermecESIM";
  static constexpr DWORD LANGUAGE = 3;
};

struct IntermecIPL : IntermecDP {
  static constexpr const char* NAME = "IntermecIPL";
  static constexpr DWORD LANGUAGE = 6;
};

// A tracked job's status-request marker waits for the RFID data the printer encoded; the old DP
// dialect asks for no status during the job.
struct IntermecRFID : IntermecDP {
  static constexpr const char* NAME = "IntermecRFID";
  static constexpr DWORD LANGUAGE = 5;
  static void Script(CIntermecPrinter& printer) { printer.SetRfidReport("<EPCDATA>\r\n3000ABCD\r\n</EPCDATA>\r\n"); }
  static std::string Job() {
    TSettings settings;
    settings.bTrackingVersion = 3;
    return SettingsRecord(settings) + JobInformationRecord3(7, 1, 1, {128, 0, 0, 0}) + "PRINTFEED\n" +
           StatusRequestMarker();
  }
  static constexpr DWORD LONGEST_ANSWER_MS = 25000;  // the RFID data's limit
};

using DirectCommandRows = ::testing::Types<WeberBluhm, Keyence, Ultimate, Macsa, ClarityPoll, ClarityFrames,
                                           IntermecDP, IntermecESIM, IntermecIPL, IntermecRFID>;
INSTANTIATE_TYPED_TEST_SUITE_P(DirectCommand, AfterAStoppedPrinter, DirectCommandRows, FamilyName);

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
struct DominoA : TRowDefaults, TDominoAStoredMessage {
  static constexpr const char* NAME = "DominoA";
  using TPrinter = CDominoAPrinter;
  static constexpr DWORD LANGUAGE = 42;
  using TDominoAStoredMessage::Prepare;
  using TDominoAStoredMessage::Script;
  static std::string Job() {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wStore = STORE;
    return SettingsRecord(settings) + StoreCommand();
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

// A stopped printer's job that ends on a command whose answer is awaited: Sato's handshake, Weber
// Bluhm's ESC "EX".
using TwoPortRows = ::testing::Types<Sato, WeberBluhm>;
INSTANTIATE_TYPED_TEST_SUITE_P(TwoPorts, AnotherPortOfTheFamily, TwoPortRows, FamilyName);

}  // namespace
