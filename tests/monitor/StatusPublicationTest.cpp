// Status during a job reaches the status application's shared memory. The memory's names are
// the application's, one set per machine, so these tests never run beside each other.

#include "DriverRecords.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "StatusApplication.h"
#include "TSCPrinter.h"

namespace {

using namespace DriverRecords;

using StatusPublication = CStatusApplicationPrinter<PrintJob>;

TEST_F(StatusPublication, StatusDuringAJobIsPublishedToTheStatusApplication) {
  CStatusApplication application(strPrinter.c_str());
  SetDevmode(CDriverDevmode(200).LayoutA(58).Bytes());  // a family that may be asked during a job
  Print(SettingsRecord({}) + "^XA^XZ", 65536);
  EXPECT_EQ(0, application.Slot().nStatusCode);
  EXPECT_STREQ("Labels", application.Slot().szJobName);
  EXPECT_STREQ("Status Application Printer", application.Slot().szPrinterName);
  EXPECT_EQ(0xABCDu, application.Slot().dwApplicationWord);
  EXPECT_EQ(L"Labels|CMO:0|CLTO:10", printer.Documents().at(0).strName);
}

// A job whose status checks the printer never answers publishes no "ready": while a check awaits
// its answer the slot reads the status the printer last gave (none yet), and once the job ends
// with its request unanswered, "not reached".
using SilentPrinterPublication = CStatusApplicationPrinter<CPrintJobFixture<CTSCPrinter>>;

TEST_F(SilentPrinterPublication, AJobWhoseChecksGoUnansweredPublishesNoReadyStatus) {
  CStatusApplication application(strPrinter.c_str());
  UseLanguage(45);
  UseNetworkPort();
  printer.SwitchOff(true);
  TSettings settings;
  settings.wCheckType = 2;  // the job's records and markers ask
  ASSERT_TRUE(StartJob());
  spooler.Write(hPort, SettingsRecord(settings) + "PRINT 1\r\n" + StatusRequestMarker() + "PRINT 1\r\n", 65536, 2);
  EXPECT_EQ(STATUS_CODE_NONE_YET, application.Slot().nStatusCode);
  EXPECT_STREQ("Labels", application.Slot().szJobName);
  spooler.EndDoc(hPort);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, application.Slot().nStatusCode);
}

}  // namespace
