// EasyPlug label printers: the status-record reader and the error table at unit level, and a
// simulated printer behind the real DLL for the status and for jobs.
#include "DriverRecords.h"
#include "EasyPlugPrinter.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "direct/easyplug/TEasyPlugPrinterHandlerClass.h"

namespace {

using namespace DriverRecords;

bool Recognises(const std::string& strData, std::string* pstrFrame = nullptr) {
  return ReaderRecognises<CEasyPlugPortReader>(strData, -1, pstrFrame);
}

TEST(EasyPlugReader, TakesTheFieldOfTheLastWholeRecord) {
  std::string strField;
  EXPECT_TRUE(Recognises("xx" + CEasyPlugPrinter::StatusRecord(5002), &strField));
  EXPECT_EQ("5002A010", strField);
  EXPECT_TRUE(Recognises(CEasyPlugPrinter::StatusRecord(5002) + CEasyPlugPrinter::StatusRecord(0), &strField));
  EXPECT_EQ("0000A000", strField);
  const std::string strRecord = CEasyPlugPrinter::StatusRecord(0).substr(0, 40);
  EXPECT_TRUE(Recognises(strRecord));
  EXPECT_FALSE(Recognises(strRecord.substr(0, 39)));
  std::string strWrong = strRecord;
  strWrong[16] = 'X';
  EXPECT_FALSE(Recognises(strWrong));
}

TEST(EasyPlugErrors, TheFieldsCodeIsLookedUpInTheTable) {
  const struct {
    std::string strField;
    LONG nStatusCode;
    std::wstring strText;
    EEasyPlugPrinterState eState;
  } cases[] = {
      {"5002A000", 0, L"Printing", EASYPLUG_RUN},  // the flag is not set
      {"5002A010", 5002, L"Error - Out of paper", EASYPLUG_STOP},
      {"5064A010", 5063, L"Error - Head opened", EASYPLUG_STOP},
      {"1000A010", 1000, L"Error - No new command", EASYPLUG_STOP},
      {"9036A010", 9036, L"Error - DMA switch off", EASYPLUG_STOP},
      {"4242A010", 100, L"Error - Unknown error: 4242", EASYPLUG_STOP},
      {"0000A010", 0, L"Printing", EASYPLUG_RUN},
      {"12", 0, L"Printing", EASYPLUG_RUN},  // a field too short to hold the flag
  };
  for (const auto& c : cases) {
    const TEasyPlugStatus status = DecodeEasyPlugField(c.strField);
    EXPECT_EQ(c.nStatusCode, status.nStatusCode) << c.strField;
    EXPECT_EQ(c.strText, status.strJobText) << c.strField;
    EXPECT_EQ(c.eState, status.eState) << c.strField;
  }
}

class EasyPlugPrinter : public CPrintJobFixture<CEasyPlugPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(18);
  }
};

TEST_F(EasyPlugPrinter, TheStatusCarriesTheErrorCode) {
  EXPECT_EQ(0, Block().nStatusCode);
  printer.SetError(5064);
  const TPrinterStatus status = Block();
  EXPECT_EQ(5063, status.nStatusCode);
  EXPECT_EQ(5063, status.anNativeCodes[0]);
  // The status application's query asks for the print status too.
  EXPECT_NE(std::string::npos, printer.Received().find("#!A1\r\n#!X0#G\r\n#!P1\r\n"));
}

// A direct-query family's first JSON request is answered with the whole report, although the
// family's status query reports no result of its own.
TEST_F(EasyPlugPrinter, TheFirstJsonRequestGetsTheWholeReport) {
  printer.SetError(5003);
  const std::wstring strReport = ReportText(spooler, hPort, LR"({"version":1,"responseType":"status3"})");
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"UnknownError\"")) << strReport;
  EXPECT_EQ(1, printer.Requests());
}

TEST_F(EasyPlugPrinter, AnErrorDuringTheJobStopsItsData) {
  TSettings settings;
  settings.wCheckType = 2;  // status requests in the job
  const std::string strJob = SettingsRecord(settings) + "#!CA\r\nLABEL-1" + StatusRequestMarker() + "LABEL-2-DATA";
  EXPECT_TRUE(Print(strJob, 65536).bResult);
  // The settings record's status request asks with the short request; "#!CA" goes on to the printer.
  EXPECT_EQ("#!A1\r\n#!X0#G\r\n#!CA\r\nLABEL-1LABEL-2-DATA", printer.Documents().back().strData);

  printer.SetError(5002);
  const TJobRun run = RunJob(strJob);
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(L"Error - Out of paper", LastJobText(run.dwJobId));
}

}  // namespace
