// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the polled families.

#include "JobEndStatus.h"

#include "AnserPrinter.h"
#include "DCPPrinter.h"
#include "DiagraphPrinter.h"
#include "EcbpPrinter.h"
#include "EpsonPrinter.h"
#include "FamilyJobParts.h"
#include "Intercom5Printer.h"
#include "KoenigBauerPrinter.h"
#include "LinxPrinter.h"
#include "MperiaPrinter.h"
#include "ReaJetPrinter.h"
#include "SatoPrinter.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "VideojetWsiPrinter.h"
#include "XmlStatusPrinter.h"
#include "ZebraPrinter.h"

namespace JobEndStatus {

using namespace FamilyJobParts;

// --- Polled families ---

struct Sato : TRowDefaults {
  static constexpr const char* NAME = "Sato";
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 1;
  static std::string Label() { return STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX; }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CSatoPrinter& printer) { printer.SetStatus4('B'); }  // online, ribbon or paper near end
};

// The job-time chain asks for the error and the panel state: the job's last marker starts it, and
// the job ends before it does.
struct Epson : TRowDefaults {
  static constexpr const char* NAME = "Epson";
  using TPrinter = CEpsonPrinter;
  static constexpr DWORD LANGUAGE = 32;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CEpsonPrinter& printer) { printer.SetPanel("UN"); }
};

struct SLCS : TRowDefaults {
  static constexpr const char* NAME = "SLCS";
  using TPrinter = CSLCSPrinter;
  static constexpr DWORD LANGUAGE = 99;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "^XA^FDone^XZ"); }
  static std::string NextJob() { return TRowDefaults::NextJob("^XA^FDone^XZ"); }
  static void GoOnWarning(CSLCSPrinter& printer) { printer.SetStatusWord(0x0040); }  // printing
};

struct SPPL : TRowDefaults {
  static constexpr const char* NAME = "SPPL";
  using TPrinter = CSPPLPrinter;
  static constexpr DWORD LANGUAGE = 93;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "PRINTDATA"); }
  static std::string NextJob() { return TRowDefaults::NextJob("PRINTDATA"); }
  static void GoOnWarning(CSPPLPrinter& printer) { printer.SetValue("SPPSTA", "INIT<"); }  // busy starting up
};

struct Zebra : TRowDefaults {
  static constexpr const char* NAME = "Zebra";
  using TPrinter = CZebraPrinter;
  static constexpr DWORD LANGUAGE = 22;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "^XA^FDone^FS^XZ"); }
  static std::string NextJob() { return TRowDefaults::NextJob("^XA^FDone^FS^XZ"); }
  static void GoOnWarning(CZebraPrinter& printer) { printer.SetWarnings(0x008); }  // paper low
  // The reply form an answered job teaches is kept on purpose; after a silent job it is still
  // unknown, so job B's end asks in both forms.
  static constexpr bool ASKS_AS_AFTER_AN_ANSWERED_JOB = false;
};

// The coders below are asked during a job only at the settings record: the status-request marker
// and the job's end leave what the settings record read.

struct Linx : TRowDefaults {
  static constexpr const char* NAME = "Linx";
  using TPrinter = CLinxPrinter;
  static constexpr DWORD LANGUAGE = 50;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  // No GoOnWarning: the block's status code tells a printer error (which stops the job) and
  // nothing else; the coder's warnings go into the report only.
};

struct Intercom5 : TRowDefaults {
  static constexpr const char* NAME = "Intercom5";
  using TPrinter = CIntercom5Printer;
  static constexpr DWORD LANGUAGE = 70;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CIntercom5Printer& printer) { printer.SetAlerts({5011}); }  // ink low
};

struct KoenigBauer : TRowDefaults {
  static constexpr const char* NAME = "KoenigBauer";
  using TPrinter = CKoenigBauerPrinter;
  static constexpr DWORD LANGUAGE = 65;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CKoenigBauerPrinter& printer) { printer.SetValue("MAINSTATE", "0x0000000A"); }  // ready, warning
};

// Its job frames each wait for the printer's answer; the settings record asks for the alarms.
struct Anser : TRowDefaults {
  static constexpr const char* NAME = "Anser";
  using TPrinter = CAnserPrinter;
  static constexpr DWORD LANGUAGE = 96;
  static std::string Label() { return AnserFrame(std::string("\x01\x20\x02\x05", 4)); }  // print the selected message
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CAnserPrinter& printer) { printer.SetAlarms(1, 0); }  // ink low
};

// A command frame with its handshake, enquiry and frame, each answered by the coder.
struct Ecbp : TRowDefaults {
  static constexpr const char* NAME = "Ecbp";
  using TPrinter = CEcbpPrinter;
  static constexpr DWORD LANGUAGE = 97;
  static std::string Label() { return EcbpFrame(0xEE, "\x05"); }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CEcbpPrinter& printer) { printer.SetAlerts({1500}); }  // a print warning
  // No query may come between a job frame and its answers, so this coder is never asked for its
  // status during a job: it reads what it read before (none yet), and the unanswered frame fails
  // the job.
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NONE_YET;
};

// The coder that is asked for its status after the settings record, between its command frames.
struct EcbpStatus : Ecbp {
  static constexpr const char* NAME = "EcbpStatus";
  static constexpr DWORD LANGUAGE = 95;
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NO_ANSWER;
};

// Job frames, each acknowledged by the printer.
struct VideojetWsi : TRowDefaults {
  static constexpr const char* NAME = "VideojetWsi";
  using TPrinter = CVideojetWsiPrinter;
  static constexpr DWORD LANGUAGE = 39;
  static std::string Label() { return CVideojetWsiPrinter::Frame("M5", 0x11, "\x1C\x1D"); }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CVideojetWsiPrinter& printer) {
    std::vector<WORD> vecStatus(21, 0);
    vecStatus[4] = 0x40;  // ink low
    vecStatus[13] = 0x05;
    printer.SetStatusValues(vecStatus);
  }
};

using PolledRows =
    ::testing::Types<Sato, Epson, SLCS, SPPL, Zebra, Linx, Intercom5, KoenigBauer, Anser, Ecbp, EcbpStatus, VideojetWsi>;
INSTANTIATE_TYPED_TEST_SUITE_P(Polled, AfterAJobsEnd, PolledRows, FamilyName);

// --- Families that answer in XML or JSON ---

struct XmlStatus : TRowDefaults {
  static constexpr const char* NAME = "XmlStatus";
  using TPrinter = CXmlStatusPrinter;
  static constexpr DWORD LANGUAGE = 100;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CXmlStatusPrinter& printer) { printer.SetStatuses({{"Nozzle blocked", "warning"}}); }
};

struct Diagraph : TRowDefaults {
  static constexpr const char* NAME = "Diagraph";
  using TPrinter = CDiagraphPrinter;
  static constexpr DWORD LANGUAGE = 94;
  static std::string Label() { return "<Print Copies='2'></Print>\n"; }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CDiagraphPrinter& printer) { printer.SetConditions({{"Warning", "3", "Ink low"}}); }
};

// The envelope dialect's printers read their job as UTF-16 text.
struct DCP : TRowDefaults {
  static constexpr const char* NAME = "DCP";
  using TPrinter = CDCPPrinter;
  static constexpr DWORD LANGUAGE = 21;
  static std::string Label() { return std::string("L\0A\0B\0E\0L\0", 10); }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CDCPPrinter& printer) { printer.SetEvents({"WRN_DOOR_OPEN"}); }
  // A job-time check asks for the printer's events only, not for its state, which sets the
  // query's code: with no event it reads 0.
  static LONG JobTimeCode(LONG) { return 0; }
};

// Each message of the job is checked against the controller's reply.
struct Mperia : TRowDefaults {
  static constexpr const char* NAME = "Mperia";
  using TPrinter = CMperiaPrinter;
  static constexpr DWORD LANGUAGE = 55;
  static std::string Label() { return "<request>\r\n  <loadMessage name='Label7'/>\r\n</request>\r\n"; }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, Label()); }
  static std::string NextJob() { return TRowDefaults::NextJob(Label()); }
  static void GoOnWarning(CMperiaPrinter& printer) { printer.SetConditions({"inkLow"}); }
};

// The printer hands over its device status record at the job's status marker, and a status query
// answers the status the last record gave: the first query of a fresh port asks nothing.
struct ReaJet : TRowDefaults {
  static constexpr const char* NAME = "ReaJet";
  using TPrinter = CReaJetPrinter;
  static constexpr DWORD LANGUAGE = 83;
  static void Script(CReaJetPrinter& printer) {
    for (int nRecord = 0; nRecord < 4; ++nRecord) printer.QueueDeviceStatus(0, 0, 3, "Line1", "ready");
  }
  static std::string CheckedJob(WORD wCheckType) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = wCheckType;
    return SettingsRecord(settings) + "LABEL" + DroppedMarker("") + "MORE";
  }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  // A record that never came leaves the status as it was: none yet.
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NONE_YET;
  static constexpr bool FIRST_QUERY_ASKS = false;
};

using XmlRows = ::testing::Types<XmlStatus, Diagraph, DCP, Mperia, ReaJet>;
INSTANTIATE_TYPED_TEST_SUITE_P(Xml, AfterAJobsEnd, XmlRows, FamilyName);

}  // namespace JobEndStatus
