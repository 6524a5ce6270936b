// Status during a job reaches the status application's shared memory. The memory's names are
// the application's, one set per machine, so these tests never run beside each other.

#include "DriverRecords.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"

namespace {

using namespace DriverRecords;

// The status application's shared memory: a main table with one slot for the printer.
class CStatusApplication {
public:
  explicit CStatusApplication(LPCWSTR pPrinter) {
    m_hMain = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"QVM_MAIN");
    auto* pMain = static_cast<BYTE*>(MapViewOfFile(m_hMain, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const WORD awHead[] = {1092, 1};
    memcpy(pMain, awHead, sizeof(awHead));
    pMain[4] = 1;
    UnmapViewOfFile(pMain);
    m_hSlot = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"QVM_PrinterStatus0");
    m_pSlot = static_cast<TPrinterStatus*>(MapViewOfFile(m_hSlot, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    m_pSlot->cbSize = PRINTER_STATUS_SIZE;
    m_pSlot->nStatusCode = 77;
    m_pSlot->dwApplicationWord = 0xABCD;
    lstrcpynW(m_pSlot->wszPrinterName, pPrinter, 256);
  }
  ~CStatusApplication() {
    UnmapViewOfFile(m_pSlot);
    CloseHandle(m_hSlot);
    CloseHandle(m_hMain);
  }
  const TPrinterStatus& Slot() const { return *m_pSlot; }

private:
  HANDLE m_hMain, m_hSlot;
  TPrinterStatus* m_pSlot;
};

TEST_F(PrintJob, StatusDuringAJobIsPublishedToTheStatusApplication) {
  CStatusApplication application(PRINTER);
  SetDevmode(CDriverDevmode(200).LayoutA(58).Bytes());  // a family that may be asked during a job
  Print(SettingsRecord({}) + "^XA^XZ", 65536);
  EXPECT_EQ(0, application.Slot().nStatusCode);
  EXPECT_STREQ("Labels", application.Slot().szJobName);
  EXPECT_STREQ("Label Printer", application.Slot().szPrinterName);
  EXPECT_EQ(0xABCDu, application.Slot().dwApplicationWord);
  EXPECT_EQ(L"Labels|CMO:0|CLTO:10", printer.Documents().at(0).strName);
}

}  // namespace
