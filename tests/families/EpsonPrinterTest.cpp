// Epson printers (simulated) behind the real DLL: the status query, the full JSON report with inks,
// maintenance box and counters, and status requests inside a job.

#include "DriverRecords.h"
#include "EpsonPrinter.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace DriverRecords;
using EQuery = CEpsonPrinter::EQuery;

class EpsonPrinter : public CPrintJobFixture<CEpsonPrinter> {
protected:
  // The full JSON report.
  JsonDocument Report() {
    JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
    EXPECT_FALSE(report.HasParseError());
    return report;
  }

  static std::string JobAskingForStatus(const std::string& strData) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = 2;  // in-band status requests allowed
    return SettingsRecord(settings) + strData;
  }
};

const std::vector<EQuery> PLAIN_QUERIES = {
    CEpsonPrinter::QUERY_ERROR,          CEpsonPrinter::QUERY_OPERATION,         CEpsonPrinter::QUERY_PANEL,
    CEpsonPrinter::QUERY_BUFFER,         CEpsonPrinter::QUERY_INK_SEMAPHORES, CEpsonPrinter::QUERY_CLEANING_SEMAPHORE,
    CEpsonPrinter::QUERY_WARNINGS};

TEST_F(EpsonPrinter, TheStatusQueryReportsTheErrorAndTheWarnings) {
  UseLanguage(32);
  printer.SetError("IE");
  printer.SetWarnings({"IC1", "MNF"});
  printer.SetBufferFull(true);
  printer.SetInkSemaphores({"RH", "RR", "RM", "RH"});
  printer.SetCleaningSemaphore("NA");
  const TPrinterStatus status = Block();
  EXPECT_EQ(5, status.nStatusCode);  // ink end
  EXPECT_EQ((std::vector<SHORT>{5, 12004, 10011, 10033, 11000, 11004}),
            std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 6));
  EXPECT_EQ(0, status.anNativeCodes[6]);
  EXPECT_EQ(PLAIN_QUERIES, printer.Queries());
}

TEST_F(EpsonPrinter, TheFullReportCarriesInksMaintenanceBoxAndCounters) {
  UseLanguage(32);
  printer.SetInkLevels({75, 50, 25, 5});
  printer.SetInkExpiry(2, 0, 0);  // a magenta cartridge without expiry date
  printer.SetCartridgeIds({"K1", "C1", "M1", "Y1"});
  printer.SetCleaningLevel(90);
  printer.SetFirmware("2.0.1");
  printer.SetCounters(412, 2599);
  printer.SetOperation("PS");
  const JsonDocument report = Report();
  ASSERT_TRUE(report.IsObject());
  EXPECT_STREQ(L"paused", report[L"operationState"].GetString());
  EXPECT_EQ(L"CyanInk: Level=50;ExpiryDate=2025-10-1;Id=C1;\n"
            L"MagentaInk: Level=25;Id=M1;\n"
            L"YellowInk: Level=5;ExpiryDate=2025-12-1;Id=Y1;\n"
            L"BlackInk: Level=75;ExpiryDate=2025-3-1;Id=K1;\n"
            L"CleaningCartridge: Level=90;\n",
            ConsumablesText(report));
  EXPECT_EQ(L"TotalPrintCount=412;TotalPrintLength=25;FirmwareVersion=2.0.1;",
            ParameterText(report[L"deviceParameters"]));
  EXPECT_EQ(1, printer.Requests(CEpsonPrinter::QUERY_CARTRIDGE_IDS));
  EXPECT_EQ(0, printer.Requests(CEpsonPrinter::QUERY_INK_LEVELS));  // the expiry query gave the levels
}

TEST_F(EpsonPrinter, TmPrintersAreNotAskedForCartridgeIds) {
  UseLanguage(80);
  const JsonDocument report = Report();
  EXPECT_EQ(std::wstring::npos, ConsumablesText(report).find(L"Id="));
  EXPECT_EQ(0, printer.Requests(CEpsonPrinter::QUERY_CARTRIDGE_IDS));
  EXPECT_EQ(CEpsonPrinter::QUERY_WARNINGS, printer.Queries().back());
}

TEST_F(EpsonPrinter, AJobAsksErrorAndPanelBetweenItsLabels) {
  UseLanguage(32);
  const std::string strJob = JobAskingForStatus("~JALABEL1" + StatusRequestMarker() + "LABEL2");
  CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  // Each status request runs the quick chain, one query per step: the job waits for the second. The
  // markers stay with the monitor; "~JA" is the printer's own command and goes on with the data.
  EXPECT_EQ("~H(SEA,E~H(SPA,O~JALABEL1~H(SEA,E~H(SPA,OLABEL2", printer.Documents().at(0).strData);
}

// A job asks one state per status request; the chain's last state, the panel, decides whether the
// job goes on.
TEST_F(EpsonPrinter, AFullBufferOnThePanelStopsTheJob) {
  UseLanguage(32);
  printer.SetPanel("SF");
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, JobAskingForStatus("LABEL1"));
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(29u, outcome.dwError);
  const std::string strData = printer.Documents().at(0).strData;
  EXPECT_EQ(0u, strData.find("~H(SEA,E~H(SPA,O"));
  EXPECT_EQ(std::string::npos, strData.find("LABEL1"));
  const std::vector<std::wstring> vecTexts = spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Error - Memory full"));
}

}  // namespace
