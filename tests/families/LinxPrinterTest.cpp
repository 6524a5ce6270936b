// Linx coders (simulated) behind the real DLL: the status query and the JSON report, and jobs whose
// Linx commands the coder answers, with printing stopped and started again around the job data.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "LinxPrinter.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "StatusTexts.h"
#include "framed/linx/CLinxCommandSenders.h"

#include <cstring>

namespace {

using namespace DriverRecords;
using namespace std::string_literals;

// Job commands as the driver writes them.
std::string SelectMessage(const std::string& strName) {
  std::string strData = strName;
  strData.resize(18, '\0');
  return BuildLinxFrame(0x1E, strData);
}
std::string SetPrintDelay(DWORD dwDelay) {
  return BuildLinxFrame(0x05, std::string(reinterpret_cast<const char*>(&dwDelay), sizeof(dwDelay)));
}
std::string DeleteMessage(const std::string& strName) {
  std::string strData = strName;
  strData.resize(17, '\0');
  return "\x1B\x02\x1B\x1B"s + strData + "\x1B\x03\x00"s;
}

class LinxPrinter : public CPrintJobFixture<CLinxPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(50);
  }

  // The settings record, the job-protocol markers around the job data, and the settings' flags.
  static std::string Job(const std::string& strCommands, WORD wFlags = 0) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wFlags = wFlags;
    return SettingsRecord(settings) + JobInformationRecord(1, 1, 0) + strCommands + StatusRequestMarker();
  }
  CSpoolerStandIn::TWriteOutcome RunJob(const std::string& strData, DWORD& dwJobId) {
    dwJobId = QueueJob();
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strData);
    spooler.EndDoc(hPort);
    return outcome;
  }
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts; }
};

TEST_F(LinxPrinter, TheStatusQueryReportsTheCodesOfTheCoder) {
  CLinxPrinter::TStatus status;
  status.byPStatus = 7;      // out of ink
  status.dwMask = 1u << 3;   // ink low
  printer.SetStatus(status);
  const TPrinterStatus block = Block();
  EXPECT_EQ(2, block.nStatusCode);
  EXPECT_EQ(107, block.awLevels[4]);
  EXPECT_EQ(1000, block.awLevels[5]);
  EXPECT_EQ(10, block.awLevels[6]);
  EXPECT_EQ(22, block.awLevels[7]);
  EXPECT_EQ(3003, block.awLevels[3]);
  EXPECT_EQ("\x14", printer.CommandBytes());
}

TEST_F(LinxPrinter, TheFullReportReadsFirmwareJobAndConsumables) {
  const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
  ASSERT_FALSE(report.HasParseError());
  EXPECT_EQ(L"FirmwareVersion=5.3.12;CurrentJob=CARTON01;BatchPrintCount=3510;TotalProductCount=120455;"
            L"TotalJetRunTime=1520;",
            ParameterText(report[L"deviceParameters"]));
  EXPECT_EQ("\x14\x33\x1F\x8D\x9B", printer.CommandBytes());
}

TEST_F(LinxPrinter, TheJobsOwnMessageIsReplacedWithPrintingStoppedAndStartedAgain) {
  printer.SetCurrentMessage("Labels");
  printer.SetPrintState(CLinxPrinter::PRINT_STATE_PRINTING);
  printer.SetStopDelay(2);
  const std::string strCommands = DeleteMessage("Labels") + SelectMessage("Labels");
  DWORD dwJobId = 0;
  CSpoolerStandIn::TWriteOutcome outcome = RunJob(Job(strCommands), dwJobId);
  EXPECT_TRUE(outcome.bResult);
  // The status at the settings record; the current message, the stop and the wait until idle;
  // the job's commands; the start and the check that the coder prints again.
  EXPECT_EQ("\x14\x1F\x12\x14\x14\x14\x1B\x1E\x11\x14"s, printer.CommandBytes());
  EXPECT_EQ(CLinxPrinter::PRINT_STATE_PRINTING, printer.PrintState());
  EXPECT_NE(std::string::npos, printer.Documents().at(0).strData.find(strCommands));
}

TEST_F(LinxPrinter, AnotherMessageIsLeftPrintingOnLinxButStoppedOnLinxNew) {
  printer.SetCurrentMessage("OTHER");
  printer.SetPrintState(CLinxPrinter::PRINT_STATE_PRINTING);
  DWORD dwJobId = 0;
  EXPECT_TRUE(RunJob(Job(SelectMessage("Labels")), dwJobId).bResult);
  EXPECT_EQ("\x14\x1F\x1E", printer.CommandBytes());

  // A second marker in the job finds the job data flowing already.
  UseLanguage(51);
  EXPECT_TRUE(RunJob(Job(SelectMessage("Labels") + JobInformationRecord(2, 1, 0)), dwJobId).bResult);
  EXPECT_EQ("\x14\x1F\x1E\x14\x1F\x12\x14\x1E\x11\x14"s, printer.CommandBytes());
}

TEST_F(LinxPrinter, RefusedCommandsPutTheirErrorOnTheJobUnlessTheyMayPass) {
  printer.SetCurrentMessage("OTHER");
  const struct {
    const char* pszName;
    BYTE byCommand, byPStatus, byCStatus;
    std::string strCommand;
    std::wstring strText;  // empty: accepted
  } cases[] = {
      {"print delay refused with 22 passes", 0x05, 0, 22, SetPrintDelay(10), L""},
      {"print delay rejected", 0x05, 0, 23, SetPrintDelay(10),
       L"Error - Set Print Delay: "s + EStatusIDToShortString(LINX_CstatusParameteRejected)},
      {"no message to delete", 0x1B, 0, 36, DeleteMessage("Labels"), L""},
      {"select while over temperature", 0x1E, 20, 23, SelectMessage("Labels"),
       L"Error - Select message: "s + EStatusIDToShortString(LINX_PstatusPrinterOverTemperature) + L", " +
           EStatusIDToShortString(LINX_CstatusParameteRejected)},
  };
  for (const auto& c : cases) {
    printer.Refuse(c.byCommand, c.byPStatus, c.byCStatus);
    DWORD dwJobId = 0;
    const std::string strAfter = SelectMessage("AFTER");
    CSpoolerStandIn::TWriteOutcome outcome = RunJob(Job(c.strCommand + strAfter), dwJobId);
    const bool bRefused = !c.strText.empty();
    EXPECT_EQ(!bRefused, outcome.bResult) << c.pszName;
    const std::vector<std::wstring> vecTexts = JobTexts(dwJobId);
    if (bRefused) {
      ASSERT_FALSE(vecTexts.empty()) << c.pszName;
      EXPECT_EQ(c.strText, vecTexts.back()) << c.pszName;
    }
    // After a refusal the rest of the job is not sent.
    EXPECT_EQ(bRefused, printer.Documents().back().strData.find(strAfter) == std::string::npos) << c.pszName;
    printer.Accept(c.byCommand);
  }
}

TEST_F(LinxPrinter, ARefusedStopFailsTheJobBeforeItsData) {
  printer.SetCurrentMessage("Labels");
  printer.Refuse(CLinxPrinter::COMMAND_STOP_PRINTING, 0, 20);
  DWORD dwJobId = 0;
  EXPECT_FALSE(RunJob(Job(SelectMessage("Labels")), dwJobId).bResult);
  // The end of the job tries the marker once more; the job's own command is never sent.
  EXPECT_EQ("\x14\x1F\x12\x12", printer.CommandBytes());
  EXPECT_EQ(L"Error - Delete message: Not Accessible, Not Accessible", JobTexts(dwJobId).back());
}

TEST_F(LinxPrinter, TheDriversFlagTurnsTheProtocolAndTheStatusCheckOff) {
  printer.SetCurrentMessage("Labels");
  printer.SetPrintState(CLinxPrinter::PRINT_STATE_PRINTING);
  DWORD dwJobId = 0;
  EXPECT_TRUE(RunJob(Job(SelectMessage("Labels"), 2), dwJobId).bResult);
  EXPECT_EQ("\x1E", printer.CommandBytes());
  EXPECT_EQ(std::wstring(L"Labels|CMO:1"), printer.Documents().at(0).strName);
}

// The coder on a network port, whose empty read waits a whole read time-out.
class LinxNetworkPrinter : public LinxPrinter {
protected:
  void SetUp() override {
    LinxPrinter::SetUp();
    UseNetworkPort();
  }
};

// The refusal was read whole: the spooler's offers of the rest of the job and the job's end drop
// the commands behind it without reading for replies that cannot come (each read would wait a
// whole read time-out), and the next job's commands are read as ever.
TEST_F(LinxNetworkPrinter, ARefusedJobsLaterOffersAndItsEndReadNothing) {
  printer.SetCurrentMessage("OTHER");
  printer.Refuse(0x05, 0, 23);
  // The driver's flag leaves out the status check, which would read for its answer.
  const std::string strCommands = SetPrintDelay(10) + SelectMessage("AFTER") + SetPrintDelay(20);
  const std::string strJob = Job(strCommands, 2);
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome refused = spooler.Write(hPort, strJob);
  EXPECT_FALSE(refused.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), refused.dwError);

  CSpoolerStandIn::TWriteOutcome later;
  const TPortCost cost = PortCostOf([&] {
    later = spooler.Write(hPort, strJob.substr(refused.cbTaken));
    EXPECT_TRUE(spooler.EndDoc(hPort));
  });
  EXPECT_EQ(0, cost.nReads);
  EXPECT_LT(cost.ullTookMs, 3000u) << "a later offer or the job's end waited a read time-out";
  // The rest of the job is taken and dropped.
  EXPECT_TRUE(later.bResult);
  EXPECT_EQ(strJob.size() - refused.cbTaken, later.cbTaken);
  EXPECT_EQ("\x05"s, printer.CommandBytes());
  EXPECT_EQ(L"Error - Set Print Delay: "s + EStatusIDToShortString(LINX_CstatusParameteRejected),
            JobTexts(dwJobId).back());
  EXPECT_FALSE(Commanded(dwJobId, JOB_CONTROL_SENT_TO_PRINTER));

  printer.Accept(0x05);
  DWORD dwNextJobId = 0;
  EXPECT_TRUE(RunJob(strJob, dwNextJobId).bResult);
  EXPECT_EQ("\x05\x05\x1E\x05"s, printer.CommandBytes());
  EXPECT_TRUE(Commanded(dwNextJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

}  // namespace
