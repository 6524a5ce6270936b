// Brother label printers: the status-block reader and the error bits at unit level, and a
// simulated printer behind the real DLL for the status, the JSON report and jobs.
#include "BrotherPrinter.h"
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/brother/TBrotherPrinterHandlerClass.h"

#include <memory>

namespace {

using namespace DriverRecords;

// -1 stands for no query state, since the reader works without one.
bool Recognises(const std::string& strData, std::string* pstrFrame = nullptr) {
  return ReaderRecognises<CBrotherPortReader>(strData, -1, pstrFrame);
}

// The frame is just the two error bytes of a block; with two whole blocks the later one wins.
TEST(BrotherReader, TakesTheErrorBytesOfTheLastWholeBlock) {
  std::string strFrame;
  EXPECT_TRUE(Recognises("noise" + CBrotherPrinter::StatusBlock(0x01, 0x10), &strFrame));
  EXPECT_EQ(std::string("\x01\x10", 2), strFrame);
  EXPECT_TRUE(Recognises(CBrotherPrinter::StatusBlock(0x01, 0) + CBrotherPrinter::StatusBlock(0, 0x40), &strFrame));
  EXPECT_EQ(std::string("\x00\x40", 2), strFrame);
  const std::string strBlock = CBrotherPrinter::StatusBlock(0, 0);
  // A block cut to 31 bytes, a changed byte 1 or a changed byte 5 is each enough for the reader to
  // refuse it.
  EXPECT_FALSE(Recognises(strBlock.substr(0, 31)));
  std::string strWrongSize = strBlock;
  strWrongSize[1] = 0x21;
  EXPECT_FALSE(Recognises(strWrongSize));
  std::string strWrongIndex = strBlock;
  strWrongIndex[5] = '1';
  EXPECT_FALSE(Recognises(strWrongIndex));
}

TEST(BrotherErrors, EachSetBitAddsItsNumberAndText) {
  const struct {
    BYTE byError1, byError2;
    std::wstring strText;
    std::vector<SHORT> vecNumbers;
  } cases[] = {
      {0x00, 0x00, L"", {}},
      {0x01, 0x10, L"Error - Out of paper, Cover open", {3, 7}},
      {0x10, 0x00, L"Error - Printing", {-3}},
      {0x84, 0x82, L"Error - Expansion buffer full, Cutter jam, Fan motor error, System error", {1, 2, 11, 12}},
  };
  // The native codes form a zero-terminated list whose first entry is also nStatusCode; no bits
  // give an empty text and status 0.
  for (const auto& c : cases) {
    TPrinterStatus status{};
    EXPECT_EQ(c.strText, DecodeBrotherErrors(c.byError1, c.byError2, &status));
    const std::vector<SHORT> vecNumbers(status.anNativeCodes, status.anNativeCodes + c.vecNumbers.size());
    EXPECT_EQ(c.vecNumbers, vecNumbers) << int(c.byError1) << "," << int(c.byError2);
    EXPECT_EQ(0, status.anNativeCodes[c.vecNumbers.size()]);
    EXPECT_EQ(c.vecNumbers.empty() ? 0 : c.vecNumbers[0], status.nStatusCode);
  }
}

// All sixteen bits keep every text, but the code list stops at PRINTER_STATUS_NATIVE_CODES
// entries; the last slot holds the twelfth set bit's 9, and awLevels[0] staying 0 shows nothing
// was written past the list.
TEST(BrotherErrors, SixteenSetBitsKeepEveryTextButOnlyTwelveNumbers) {
  TPrinterStatus status{};
  const std::wstring strText = DecodeBrotherErrors(0xFF, 0xFF, &status);
  EXPECT_EQ(0u, strText.rfind(L"Error - Out of paper, Out of paper, Out of paper, Expansion buffer full"));
  EXPECT_NE(std::wstring::npos, strText.find(L"Cancel key, High voltage adapter, Out of paper, Fan motor error, System error"));
  EXPECT_EQ(9, status.anNativeCodes[PRINTER_STATUS_NATIVE_CODES - 1]);  // bit 5 of byte 2
  EXPECT_EQ(0, status.awLevels[0]);  // the words behind the list stay as they were
  EXPECT_EQ(3, status.nStatusCode);
}

TEST(BrotherHandler, AsksOnlyOnSerialAndUsbPorts) {
  TTestPortContext context;
  TBrotherPrinterHandlerClass handler(&context.m_dwPortState, new CFakeSystem, &context);
  // The port check is case-sensitive: USB001 is asked but usb001 is not.
  for (const wchar_t* pszPort : {L"COM1", L"USB001"}) EXPECT_TRUE(handler.IsBiDirPort(pszPort, 69)) << pszPort;
  for (const wchar_t* pszPort : {L"LAN_1", L"LPT1", L"usb001", L"IP_10"})
    EXPECT_FALSE(handler.IsBiDirPort(pszPort, 69)) << pszPort;
}

class BrotherPrinter : public CPrintJobFixture<CBrotherPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(69);
  }
  // Sends the request through the shared spooler and port and returns the reply as text.
  std::wstring Report(const wchar_t* pszRequest) { return ReportText(spooler, hPort, pszRequest); }
};

TEST_F(BrotherPrinter, TheBlockCarriesTheErrorBits) {
  // With no error bits set, the status is 0 before any SetErrors call.
  EXPECT_EQ(0, Block().nStatusCode);
  printer.SetErrors(0x01, 0x10);
  const TPrinterStatus status = Block();
  EXPECT_EQ(3, status.nStatusCode);
  EXPECT_EQ(3, status.anNativeCodes[0]);
  EXPECT_EQ(7, status.anNativeCodes[1]);
  // The zero after two codes ends the list.
  EXPECT_EQ(0, status.anNativeCodes[2]);
}

// A direct-query family's first JSON request is answered with the whole report, although the
// family's status query reports no result of its own.
TEST_F(BrotherPrinter, TheFirstJsonRequestGetsTheWholeReport) {
  printer.SetErrors(0x00, 0x10);
  const std::wstring strReport = Report(LR"({"version":1,"responseType":"status3"})");
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"overallStatus\": \"error\"")) << strReport;
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"UnknownError\"")) << strReport;
  // One printer request serves the whole report, so the JSON request does not start a second
  // query.
  EXPECT_EQ(1, printer.Requests());
}

TEST_F(BrotherPrinter, AnErrorDuringTheJobStopsItsData) {
  TSettings settings;
  settings.wCheckType = 2;  // status requests in the job
  // The status request marker is only acted on because wCheckType is 2.
  const std::string strJob = SettingsRecord(settings) + "LABEL-1" + StatusRequestMarker() + "LABEL-2-DATA";
  EXPECT_TRUE(Print(strJob, 65536).bResult);
  // The settings record's status request asks the printer; the marker itself is swallowed.
  EXPECT_EQ("\x1BiSLABEL-1LABEL-2-DATA", printer.Documents().back().strData);

  printer.SetErrors(0x01, 0x00);
  const TJobRun run = RunJob(strJob);
  EXPECT_FALSE(run.outcome.bResult);
  // Out of paper stops the job before any label data reach the printer, and the job text names the
  // error.
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABEL"));
  EXPECT_EQ(L"Error - Out of paper", LastJobText(run.dwJobId));
}

}  // namespace
