// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the direct-query
// families on their own plumbing.

#include "JobEndStatus.h"

#include "ClarityPrinter.h"
#include "DominoPrinter.h"
#include "IntermecPrinter.h"
#include "KiaroPrinter.h"
#include "PagoPrinter.h"
#include "UltimatePrinter.h"
#include "WeberBluhmPrinter.h"

namespace JobEndStatus {

// --- Families whose job-time checks ask the printer ---

// The settings record's and the job-information record's checks ask the vendor's status library;
// the status marker asks nothing.
struct Kiaro : TRowDefaults {
  static constexpr const char* NAME = "Kiaro";
  using TPrinter = CKiaroPrinter;
  static constexpr DWORD LANGUAGE = 29;
  static void Prepare(CSpoolerStandIn& spooler, const std::wstring& strPrinter, CKiaroPrinter& printer) {
    spooler.Model().With([&](auto& printers) {
      printers[strPrinter].strManufacturer = CKiaroPrinter::MANUFACTURER;
      printers[strPrinter].vecDependentFiles = printer.DependentFiles(BuildPath(CFLIB_STAND_IN));
    });
  }
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CKiaroPrinter& printer) { printer.SetStatus("main=4\n"); }  // printing
};

// The settings record's and the job-information record's checks read the report the printer sends
// by itself; the status marker asks nothing.
struct Pago : TRowDefaults {
  static constexpr const char* NAME = "Pago";
  using TPrinter = CPagoPrinter;
  static constexpr DWORD LANGUAGE = 28;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CPagoPrinter& printer) { printer.SetState('P'); }  // printing
};

// The section's start and its status marker ask the coder; the settings record asks nothing, and
// here it comes last (a second document's), so the job's last check learns nothing of the coder.
// A section of no labels, which the marker lets go on without the coder's counter.
struct Domino : TRowDefaults {
  static constexpr const char* NAME = "Domino";
  using TPrinter = CDominoPrinter;
  static constexpr DWORD LANGUAGE = 17;
  static std::string CheckedJob(WORD wCheckType) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = wCheckType;
    return SettingsRecord(settings) + JobInformationRecord(1, 0, 0) + "LABELS" + StatusRequestMarker() + "MORE" +
           SettingsRecord(settings);
  }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CDominoPrinter& printer) { printer.SetInkStatus("1"); }
};

// The IPL and ESIM dialects ask at the settings and job-information records; the status marker
// asks nothing.
struct IntermecIPL : TRowDefaults {
  static constexpr const char* NAME = "IntermecIPL";
  using TPrinter = CIntermecPrinter;
  static constexpr DWORD LANGUAGE = 6;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CIntermecPrinter& printer) { printer.SetIplAnswer("\x10\x04"); }
};

struct IntermecESIM : IntermecIPL {
  static constexpr const char* NAME = "IntermecESIM";
  static constexpr DWORD LANGUAGE = 3;
  static void GoOnWarning(CIntermecPrinter& printer) { printer.SetEsimAnswer("10\r\n"); }
};

// The settings record runs the job-time poll: the status flags, then the acknowledgement.
struct Clarity : TRowDefaults {
  static constexpr const char* NAME = "Clarity";
  using TPrinter = CClarityPrinter;
  static constexpr DWORD LANGUAGE = 41;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static void GoOnWarning(CClarityPrinter& printer) { printer.SetFlags(2 | 8); }  // running, a warning
};

// Every record and marker asks "GetStatus;"; each line is answered before the next goes out.
struct Ultimate : TRowDefaults {
  static constexpr const char* NAME = "Ultimate";
  using TPrinter = CUltimatePrinter;
  static constexpr DWORD LANGUAGE = 74;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "Mark();\r\n"); }
  static std::string NextJob() { return TRowDefaults::NextJob("Mark();\r\n"); }
  static void GoOnWarning(CUltimatePrinter& printer) { printer.SetStatus("0000", "LaserStatusStandby"); }
};

// --- A family whose job-time check asks nothing ---

// The job-time check reports what the printer answered to the job's commands: a job of no command
// learns nothing of the printer, and its checks leave the status of a fresh port.
struct WeberBluhm : TRowDefaults {
  static constexpr const char* NAME = "WeberBluhm";
  using TPrinter = CWeberBluhmPrinter;
  static constexpr DWORD LANGUAGE = 49;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "LABEL"); }
  static std::string NextJob() { return TRowDefaults::NextJob("LABEL"); }
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NONE_YET;
};

// Kortho, Leibinger and Mectec have no row: their job-time checks ask nothing, and their status
// queries answer the block as they were given it, never a status of the printer.
using OwnPlumbingRows =
    ::testing::Types<Kiaro, Pago, Domino, IntermecIPL, IntermecESIM, Clarity, Ultimate, WeberBluhm>;
INSTANTIATE_TYPED_TEST_SUITE_P(OwnPlumbing, AfterAJobsEnd, OwnPlumbingRows, FamilyName);

}  // namespace JobEndStatus
