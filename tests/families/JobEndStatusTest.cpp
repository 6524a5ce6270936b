// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the polled families.

#include "JobEndStatus.h"

#include "EpsonPrinter.h"
#include "Intercom5Printer.h"
#include "KoenigBauerPrinter.h"
#include "LinxPrinter.h"
#include "ReaJetPrinter.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "SatoPrinter.h"
#include "ZebraPrinter.h"

namespace JobEndStatus {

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
  static void GoOnWarning(CLinxPrinter& printer) {
    CLinxPrinter::TStatus status;
    status.dwMask = 1u << 3;  // ink low
    printer.SetStatus(status);
  }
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

using PolledRows = ::testing::Types<Sato, Epson, SLCS, SPPL, Zebra, Linx, Intercom5, KoenigBauer>;
INSTANTIATE_TYPED_TEST_SUITE_P(Polled, AfterAJobsEnd, PolledRows, FamilyName);

}  // namespace JobEndStatus
