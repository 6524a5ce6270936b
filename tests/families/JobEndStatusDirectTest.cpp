// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the direct-query
// families.

#include "JobEndStatus.h"

#include "TSCPrinter.h"

namespace JobEndStatus {

// --- Direct-query families ---

// The printer's status byte; the handler writes "ready" into its stored status when a job starts.
struct TSC : TRowDefaults {
  static constexpr const char* NAME = "TSC";
  using TPrinter = CTSCPrinter;
  static constexpr DWORD LANGUAGE = 45;
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, "PRINT 1\r\n"); }
  static std::string NextJob() { return TRowDefaults::NextJob("PRINT 1\r\n"); }
  static void GoOnWarning(CTSCPrinter& printer) { printer.SetStatusByte(0x20); }  // printing
};

using DirectRows = ::testing::Types<TSC>;
INSTANTIATE_TYPED_TEST_SUITE_P(Direct, AfterAJobsEnd, DirectRows, FamilyName);

}  // namespace JobEndStatus
