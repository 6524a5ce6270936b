// Zebra printers (simulated) behind the real DLL: status queries in both reply forms, the job-stream
// commands, and the RFID read-back of a tracked job.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "ZebraPrinter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace DriverRecords;

class ZebraPrinter : public CPrintJobFixture<CZebraPrinter> {
protected:
  // The full JSON report; its device parameters as "id=value;" in their order.
  std::wstring ReportedParameters() {
    const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
    EXPECT_FALSE(report.HasParseError());
    if (report.HasParseError() || !report.HasMember(L"deviceParameters")) return L"";
    return ParameterText(report[L"deviceParameters"]);
  }

  static std::string JobAskingForStatus(const std::string& strData, TSettings settings = {}) {
    settings.bTrackingVersion = settings.bTrackingVersion == 255 ? 2 : settings.bTrackingVersion;
    settings.wCheckType = 2;  // in-band status requests allowed
    return SettingsRecord(settings) + strData;
  }
};

TEST_F(ZebraPrinter, TheCombinedQueryTeachesTheHqesFormAndTheFullStatusUsesSgd) {
  UseLanguage(22);
  printer.SetErrors(0x1);  // paper out
  TPrinterStatus status = Block();
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQES_HS));
  EXPECT_EQ(112, status.nStatusCode);
  EXPECT_EQ(112, status.anNativeCodes[0]);

  // From now on the printer is asked in its own form, and the full status reads the SGD values.
  EXPECT_EQ(L"FirmwareVersion=V75.20.01Z;TotalPrintLength=8560;TotalPrintCount=7412;HeadCleanDistance=1250;"
            L"HeadReplaceDistance=8560;",
            ReportedParameters());
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQES_HS));
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQES));
  EXPECT_EQ(0, printer.Requests(CZebraPrinter::QUERY_HI));
}

TEST_F(ZebraPrinter, AnOlderPrinterAnswersInTheHostStatusFormAndFallsBackToTildeQueries) {
  UseLanguage(22);
  printer.SetReplyForm(CZebraPrinter::REPLY_HS);
  printer.SetHostStatusField(CZebraPrinter::HS_HEAD_OPEN, 1);
  TPrinterStatus status = Block();
  EXPECT_EQ(7, status.nStatusCode);  // head open, in the ~HS form's codes

  printer.SetHostStatusField(CZebraPrinter::HS_HEAD_OPEN, 0);
  EXPECT_EQ(L"FirmwareVersion=V75.20.01Z;", ReportedParameters());
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HS));
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HI));
  EXPECT_EQ(0, printer.Requests(CZebraPrinter::QUERY_GETVAR));
}

TEST_F(ZebraPrinter, UnknownSgdVariablesFallBackToTheOdometerAndHeadQueries) {
  UseLanguage(46);
  for (const char* pszName : {"appl.name", "odometer.total_print_length", "odometer.total_label_count"})
    printer.RemoveVariable(pszName);
  printer.SetTotalPrintLength("149 cm");
  EXPECT_EQ(L"FirmwareVersion=V75.20.01Z;TotalPrintLength=1;HeadCleanDistance=1250;HeadReplaceDistance=8560;",
            ReportedParameters());
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HI));
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQOD));
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQPH));
}

// EPL and CPCL printers have no status queries: nothing is written for them, and a job that asks
// for status goes through.
TEST_F(ZebraPrinter, EplPrintersAreNeverAsked) {
  UseLanguage(15);
  Block();
  const std::string strJob = JobAskingForStatus("N\r\nA50,50,0,3,1,1,N,\"EPL\"\r\n" + StatusRequestMarker() + "P1\r\n");
  CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ("N\r\nA50,50,0,3,1,1,N,\"EPL\"\r\nP1\r\n", printer.Received());
}

TEST_F(ZebraPrinter, AJobPollsBetweenItsLabelsInTheFormThePrinterAnswers) {
  UseLanguage(22);
  Print(JobAskingForStatus("^XA^FDone^FS^XZ" + StatusRequestMarker() + "^XA^FDtwo^FS^XZ"), 65536);
  // The settings record's query learns the form; the request between the labels uses it.
  EXPECT_EQ("~HQES\r\n~HS\r\n^XA^FDone^FS^XZ~HQES^XA^FDtwo^FS^XZ", printer.Documents().at(0).strData);
}

TEST_F(ZebraPrinter, AProgramDownloadPassesThroughWholeAndEndsWithoutAQuery) {
  UseLanguage(22);
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 5;  // a query at the end of every job, none within it
  Print(SettingsRecord(settings) + "^XA^XZ", 65536);
  EXPECT_EQ("^XA^XZ~HQES\r\n~HS\r\n", printer.Documents().at(0).strData);
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HQES_HS));

  // Everything behind "! PROGRAM" is the program, markers included.
  const std::string strProgram = "! PROGRAM STATUS.BAS\r\n10 PRINT \"A\"\r\n" + StatusRequestMarker() + "! END\r\n";
  Print(SettingsRecord(settings) + strProgram, 65536);
  EXPECT_EQ(strProgram, printer.Documents().at(1).strData);
}

TEST_F(ZebraPrinter, AGzplPrinterOnUsbIsNotAskedDuringAJob) {
  for (DWORD dwBiDirType : {13u, 48u}) {
    UseLanguage(dwBiDirType);
    Print(JobAskingForStatus("^XA^XZ" + StatusRequestMarker()), 65536);
  }
  EXPECT_EQ("~HS\r\n^XA^XZ~HS\r\n", printer.Documents().at(0).strData);
  EXPECT_EQ("^XA^XZ", printer.Documents().at(1).strData);
}

TEST_F(ZebraPrinter, ATrackedJobStoresTheRfidDataOfItsLabels) {
  namespace fs = std::filesystem;
  UseLanguage(22);
  const fs::path folder = fs::temp_directory_path() / ("zebra-rfid-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(folder);  // what a stopped process of the same id left
  fs::create_directories(folder);
  TSettings settings;
  settings.bTrackingVersion = 3;
  settings.strJobStatusFolder = folder.string();
  printer.QueueRfidData("<EPCDATA>3000AB</EPCDATA><TIDDATA>E2801105</TIDDATA><RFIDEND>");
  const std::string strJob = JobAskingForStatus(
      JobInformationRecord3(7, 1, 5, {128, 64, 0, 0}) + "^XA^RFW,H^FD3000AB^FS^XZ" + StatusRequestMarker(), settings);
  EXPECT_TRUE(Print(strJob, 65536).bResult);

  std::string strRecords;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    strRecords.append(std::istreambuf_iterator<char>(file), {});
  }
  EXPECT_NE(std::string::npos, strRecords.find("<RFID>\r\n"
                                               "  <EPCDATA DATATYPE=\"HEX\">3000AB</EPCDATA>\r\n"
                                               "  <TIDDATA DATATYPE=\"ASCII-64\">4oARBQ==</TIDDATA>\r\n"
                                               "</RFID>\r\n"));
  fs::remove_all(folder);
}

}  // namespace
