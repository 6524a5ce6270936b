// An SLCS printer (simulated) behind the real DLL: status during a job.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "SLCSPrinter.h"
#include "StatusApplication.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace DriverRecords;
using SLCSPrinter = CPrintJobFixture<CSLCSPrinter>;

// A job that asks for status: the settings record allows in-band requests (check type 2).
std::string JobAskingForStatus(const std::string& strData) {
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;
  return SettingsRecord(settings) + strData;
}

TEST_F(SLCSPrinter, TheSettingsRecordAndAnInBandRequestPollThePrinter) {
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  CSpoolerStandIn::TWriteOutcome outcome = Print(JobAskingForStatus("^XA" + StatusRequestMarker() + "^XZ"), 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(2, printer.StatusRequests());
  // The queries go out on the job's own connection, between the job's data.
  EXPECT_EQ("^cp\r\n^XA^cp\r\n^XZ", printer.Documents().at(0).strData);
}

using SLCSStatusApplication = CStatusApplicationPrinter<SLCSPrinter>;

TEST_F(SLCSStatusApplication, PaperOutStopsTheJobAndIsPublished) {
  CStatusApplication application(strPrinter.c_str());
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  printer.SetStatusWord(0x8000);
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Labels"));
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, JobAskingForStatus("^XA^XZ"));
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(29u, outcome.dwError);
  std::vector<std::wstring> vecTexts = spooler.Model().GetJob(strPrinter, dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Error - Paper out"));
  EXPECT_EQ(1, application.Slot().nStatusCode);
  EXPECT_EQ(1, application.Slot().anNativeCodes[0]);
}

TEST_F(SLCSPrinter, ASilentPrinterHoldsTheJobUntilItAnswers) {
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  printer.SetSilent(true);
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, L"Label Printer", dwJobId, L"Labels"));
  const std::string strJob = JobAskingForStatus("^XA^XZ");
  CSpoolerStandIn::TWriteOutcome held = spooler.Write(hPort, strJob, 65536, 3);
  EXPECT_TRUE(held.bResult);
  EXPECT_LT(held.cbTaken, strJob.size());
  EXPECT_EQ("^cp\r\n", printer.Documents().at(0).strData);  // the request, and none of the job

  printer.SetSilent(false);
  CSpoolerStandIn::TWriteOutcome rest = spooler.Write(hPort, strJob.substr(held.cbTaken));
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(rest.bResult);
  EXPECT_EQ("^cp\r\n^XA^XZ", printer.Documents().at(0).strData);
  EXPECT_EQ(1, printer.StatusRequests());  // the held request was answered, not asked again
}

// A job whose settings keep the status queries from asking (check type 2) leaves its last status to
// answer them. When the printer stopped answering and the job ended while its answer was awaited,
// that status says the printer was not reached, never the "ready" of a poll that had no answer yet.
TEST_F(SLCSPrinter, AStatusTheStoppedPrinterNeverGaveDoesNotReadAsReady) {
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  printer.SwitchOff(true);
  ASSERT_TRUE(StartJob());
  spooler.Write(hPort, JobAskingForStatus("^XA^XZ"), 65536, 2);
  spooler.EndDoc(hPort);
  printer.SwitchOff(false);

  const size_t cbSentBefore = printer.Received().size();
  const TPrinterStatus status = Block();
  EXPECT_EQ(cbSentBefore, printer.Received().size());  // the stored status answered
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  // A request of the status application asks the printer, which answers again.
  EXPECT_EQ(L"ok", OverallStatus(spooler, hPort, FULL_STATUS));
}

TEST_F(SLCSPrinter, FailedJobDeletionDropsTheRestOfAHeldJob) {
  spooler.Registry().SetString(CInMemoryRegistry::PrinterDriverDataKey(L"Label Printer"), L"Info",
                               L"<PrinterData><PI_DeleteFailedJobFromSpooler>1</PI_DeleteFailedJobFromSpooler>"
                               L"<PI_FailedJobTimeout>1</PI_FailedJobTimeout></PrinterData>");
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  printer.SetSilent(true);
  DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, L"Label Printer", dwJobId, L"Labels"));
  const std::string strJob = JobAskingForStatus("^XA^XZ");
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob, 65536, 10);
  spooler.EndDoc(hPort);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ("^cp\r\n", printer.Documents().at(0).strData);  // the rest was dropped
  std::vector<DWORD> vecCommands = spooler.Model().GetJob(L"Label Printer", dwJobId).vecCommands;
  EXPECT_NE(vecCommands.end(), std::find(vecCommands.begin(), vecCommands.end(), DWORD(JOB_CONTROL_DELETE)));
}

TEST_F(SLCSPrinter, TheStatusApplicationGetsThePrintersCode) {
  SetDevmode(CDriverDevmode(200).LayoutA(99).Bytes());
  printer.SetStatusWord(0x8001);  // paper out, and a bit without a meaning
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hPort, L"QVMGetStatus", 838);
  ASSERT_TRUE(answer.bResult);
  ASSERT_EQ(838u, answer.cbReturned);
  TPrinterStatus status;
  memcpy(&status, answer.strOutput.data(), sizeof(status));
  EXPECT_EQ(1, status.nStatusCode);
  EXPECT_EQ(1, status.anNativeCodes[0]);
  EXPECT_EQ(8, status.anNativeCodes[1]);
  EXPECT_EQ(1, printer.StatusRequests());
  ASSERT_EQ(1u, printer.Documents().size());
  EXPECT_EQ(L"GetPrinterStatus", printer.Documents()[0].strName);
  EXPECT_TRUE(printer.Documents()[0].bEnded);
}

}  // namespace
