// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the polled families.

#include "JobEndStatus.h"

#include "EpsonPrinter.h"
#include "SatoPrinter.h"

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

using PolledRows = ::testing::Types<Sato, Epson>;
INSTANTIATE_TYPED_TEST_SUITE_P(Polled, AfterAJobsEnd, PolledRows, FamilyName);

}  // namespace JobEndStatus
