// Two printers on two ports of one monitor. Printer A stops answering in the middle of a job; its
// job fails, and with failed-job handling on, the job's end waits out the failed-job time-out.
// That wait is A's own business: port B's first status query, its first job, the rest of a job
// already running on it and a query that creates another handler on it all go on while A's
// pfnEndDocPort still waits, and as they would with no port A at all.

#include "SimulatedPrinter.h"
#include "TwoPortsFixture.h"

#include <string>

namespace {

// The generic handler: it passes jobs on and asks its printer nothing.
constexpr DWORD GENERIC_LANGUAGE = 0;
// Long beside everything port B does (well under a second each on printers that answer at once).
constexpr DWORD FAILED_JOB_SECONDS = 10;

class TwoPorts : public CTwoPortsFixture<CSimulatedPrinter> {
protected:
  void SetUp() override { OpenPorts(GENERIC_LANGUAGE, FAILED_JOB_SECONDS); }

  // Printer A stops taking data: its job's write fails, and the job's end waits out the failed-job
  // time-out in the background.
  void FailJobOnA() {
    ASSERT_TRUE(StartJob(hPortA, PRINTER_A));
    printerA.FailNextWrites(1000, ERROR_GEN_FAILURE);
    ASSERT_FALSE(spooler.Write(hPortA, "^XA^FDA^XZ").bResult);
    EndJobOnAInTheBackground();
  }
};

TEST_F(TwoPorts, AnotherPortsFirstStatusQueryDoesNotWaitForAFailedJobsEnd) {
  FailJobOnA();
  const TPrinterStatus status = StatusBlock(spooler, hPortB);
  EXPECT_TRUE(DoneWhileAsJobEnds());
  EXPECT_EQ(static_cast<DWORD>(PRINTER_STATUS_SIZE), status.cbSize);
}

TEST_F(TwoPorts, AnotherPortsFirstJobDoesNotWaitForAFailedJobsEnd) {
  FailJobOnA();
  ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPortB, "^XA^FDB^XZ");
  EXPECT_TRUE(spooler.EndDoc(hPortB));
  EXPECT_TRUE(DoneWhileAsJobEnds());
  EXPECT_TRUE(outcome.bResult);
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
  EXPECT_TRUE(printerB.Documents()[0].bEnded);
}

TEST_F(TwoPorts, AJobRunningOnAnotherPortWritesAndEndsWhileAFailedJobEnds) {
  ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
  ASSERT_TRUE(spooler.Write(hPortB, "^XA").bResult);
  FailJobOnA();
  EXPECT_TRUE(spooler.Write(hPortB, "^FDB^XZ").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPortB));
  EXPECT_TRUE(DoneWhileAsJobEnds());
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
}

// A status query that names another printer language creates a second handler on port B while
// B's job runs. The job keeps the port: the query answers from the new handler's stored status
// (none yet) and sends the printer nothing in the middle of the job.
TEST_F(TwoPorts, AQueryThatCreatesAHandlerWhileAJobRunsNeitherWaitsNorBargesIntoTheJob) {
  ASSERT_TRUE(StartJob(hPortB, PRINTER_B));
  ASSERT_TRUE(spooler.Write(hPortB, "^XA").bResult);
  FailJobOnA();
  const TPrinterStatus status = StatusBlock(spooler, hPortB, L"QVMGetStatusZPL");
  EXPECT_TRUE(spooler.Write(hPortB, "^FDB^XZ").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPortB));
  EXPECT_TRUE(DoneWhileAsJobEnds());
  EXPECT_EQ(STATUS_CODE_NONE_YET, status.nStatusCode);
  ASSERT_EQ(1u, printerB.Documents().size());
  EXPECT_EQ("^XA^FDB^XZ", printerB.Documents()[0].strData);
  EXPECT_EQ("^XA^FDB^XZ", printerB.Received());
}

}  // namespace
