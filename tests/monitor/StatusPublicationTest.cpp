// Status during a job reaches the status application's shared memory. The memory's names are
// the application's, one set per machine, so these tests never run beside each other.

#include "DriverRecords.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "StatusApplication.h"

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

}  // namespace
