// A Koenig & Bauer coder (simulated) behind the real DLL: the status block, the full report, the
// job-time poll and answers that cannot be read.

#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "KoenigBauerPrinter.h"
#include "PrintJobFixture.h"
#include "TestModeSetting.h"

namespace {

using namespace DriverRecords;

// The exact text the driver writes for a status-only query: an empty MAINSTATE and, inside SYS, an
// empty STATE, all wrapped in one GP block. The tests compare the coder's first document with it,
// and a job's document with it followed by the job data.
const char STATUS_REQUEST[] = "<GP>\n<MAINSTATE></MAINSTATE>\n<SYS>\n<STATE></STATE>\n</SYS>\n</GP>";

class KoenigBauerPrinter : public CPrintJobFixture<CKoenigBauerPrinter> {
protected:
  // The base fixture's SetUp runs first, then language 65 is selected, which is the same id the
  // unit tests hand to the handler.
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(65);
  }

  // Asks the port for "QVMGetJSON" followed by the request text, with a 65536-byte output buffer
  // (1 << 16). It reads the returned bytes as wide text and parses that as JSON. A false call
  // result or a top level that is no object is only recorded as a failure, so the caller still
  // gets whatever document was parsed.
  JsonDocument Report(const wchar_t* pszRequest) {
    CSpoolerStandIn::TDataAnswer answer =
        spooler.GetPrinterData(hPort, std::wstring(L"QVMGetJSON") + pszRequest, 1 << 16);
    EXPECT_TRUE(answer.bResult);
    JsonDocument document;
    // The wide-string constructor reads the answer's bytes as wchar_t up to the first wide null
    // character, so the report text ends there.
    document.Parse(std::wstring(reinterpret_cast<const wchar_t*>(answer.strOutput.c_str())).c_str());
    EXPECT_TRUE(document.IsObject());
    return document;
  }

  // Copies the first nCount native codes of a block for comparison; nCount must not exceed the
  // array's length.
  static std::vector<SHORT> Numbers(const TPrinterStatus& status, size_t nCount) {
    return std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + nCount);
  }

  // A job whose settings record is stored (byte 6 below 255) and that leaves the check to its type 3.
  static std::string Job(WORD wFlags, const std::string& strData) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    // The flags travel inside the stored record: AJobAsksForTheStatusUnlessTheDriverTurnedItOff
    // passes 0 to get the status query in front of the data and 2 to get the data alone.
    settings.wFlags = wFlags;
    return SettingsRecord(settings) + strData;
  }
};

// With the greeting switched on, one FULL_STATUS request makes the coder see exactly one
// MAINSTATE, one VERSION and one LABPRV query. The report's deviceParameters then list firmware,
// label and both counters in that order.
TEST_F(KoenigBauerPrinter, TheFullReportHasTheFirmwareTheLabelAndItsCounters) {
  printer.SetGreeting(true);
  JsonDocument report = Report(FULL_STATUS);
  EXPECT_EQ(1, printer.Requests("MAINSTATE"));
  EXPECT_EQ(1, printer.Requests("VERSION"));
  EXPECT_EQ(1, printer.Requests("LABPRV"));
  EXPECT_EQ(L"online", MemberText(report, L"operationState"));
  EXPECT_EQ(L"Continuous Ink Jet", MemberText(report, L"printerType"));
  std::vector<std::wstring> vecParameters;
  // Each parameter becomes "internalId=value": string values are taken as they stand and any other
  // value is read as a 64-bit integer, so the counter 12345 prints as "TotalPrintCount=12345".
  for (const auto& parameter : report[L"deviceParameters"].GetArray())
    vecParameters.push_back(MemberText(parameter, L"internalId") + L"=" +
                            (parameter[L"value"].IsString() ? parameter[L"value"].GetString()
                                                            : std::to_wstring(parameter[L"value"].GetInt64())));
  EXPECT_EQ(std::vector<std::wstring>(
                {L"FirmwareVersion=PS 3.2.1", L"CurrentJob=Carton", L"TotalPrintCount=12345", L"BatchPrintCount=678"}),
            vecParameters);
}

// The plain block query sends STATUS_REQUEST alone, never the firmware or label queries. With the
// simulator's default answer the code is 1 and the native codes read 1, 2, then 0 behind the last
// message.
TEST_F(KoenigBauerPrinter, TheStatusBlockAsksForTheStatusOnly) {
  const TPrinterStatus status = Block();
  EXPECT_EQ(1, printer.Requests("MAINSTATE"));
  EXPECT_EQ(0, printer.Requests("VERSION") + printer.Requests("LABPRV"));
  EXPECT_EQ(STATUS_REQUEST, printer.Documents().at(0).strData);
  EXPECT_EQ(1, status.nStatusCode);
  EXPECT_EQ(std::vector<SHORT>({1, 2, 0}), Numbers(status, 3));
}

// The flags give messages 1, 4 and 13. The block moves 13 to the front, keeps 1 and 4 in flag
// order, and the status code follows the first slot.
TEST_F(KoenigBauerPrinter, TheMostSevereMessageLeadsTheBlock) {
  printer.SetGreeting(true);
  printer.SetValue("MAINSTATE", "0x80000008");  // controller ready (1), not ready (4)
  printer.SetValue("STATE", "0x10000000");      // fatal error (13)
  const TPrinterStatus status = Block();
  EXPECT_EQ(13, status.nStatusCode);
  EXPECT_EQ(std::vector<SHORT>({13, 1, 4, 0}), Numbers(status, 4));
}

// The answer comes in four reads that cut through tag names and values, for example "<MAINSTA"
// then "TE>". The reader has to join them up to the closing GP before anything is parsed.
TEST_F(KoenigBauerPrinter, AnAnswerInPiecesIsReadWhole) {
  printer.SetGreeting(true);
  printer.SetRawAnswer("MAINSTATE",
                       {{"<GP>\n<MAINSTA", "TE>0x10</MAINSTATE>\n<SYS>\n<STATE>0x1", "0</STATE>\n</SYS>\n</G", "P>"}, 0});
  const TPrinterStatus status = Block();
  EXPECT_EQ(2, status.nStatusCode);  // print server ready
  EXPECT_EQ(std::vector<SHORT>({2, 3, 0}), Numbers(status, 3));
}

// A second simulated coder on an IP port still gets one MAINSTATE query for the generic
// "QVMGetStatus" request.
TEST_F(KoenigBauerPrinter, ItAsksOnAnyPort) {
  CKoenigBauerPrinter other;
  HANDLE hOther = spooler.OpenPort(L"IP_10.0.0.9", PRINTER, other);
  ASSERT_NE(nullptr, hOther);
  CSpoolerStandIn::TDataAnswer answer = spooler.GetPrinterData(hOther, L"QVMGetStatus", sizeof(TPrinterStatus));
  TPrinterStatus status{};
  // Only the smaller of the answer's size and the block's size is copied into a zeroed block, so a
  // short answer leaves the rest at zero.
  memcpy(&status, answer.strOutput.data(), std::min(answer.strOutput.size(), sizeof(status)));
  EXPECT_EQ(1, status.nStatusCode);
  EXPECT_EQ(1, other.Requests("MAINSTATE"));
  spooler.ClosePort(hOther);
}

// The fixture's coder receives STATUS_REQUEST in the same document as the job data. A separate
// coder whose record carries flags 2 gets only "DATA" and no MAINSTATE query at all.
TEST_F(KoenigBauerPrinter, AJobAsksForTheStatusUnlessTheDriverTurnedItOff) {
  Print(Job(0, "DATA"), 65536);
  EXPECT_EQ(1, printer.Requests("MAINSTATE"));
  EXPECT_EQ(std::string(STATUS_REQUEST) + "DATA", printer.Documents().at(0).strData);

  CKoenigBauerPrinter quiet;
  HANDLE hQuiet = spooler.OpenPort(L"USB002", PRINTER, quiet);
  ASSERT_TRUE(spooler.StartDoc(hQuiet, PRINTER, QueueJob(), L"Labels"));
  EXPECT_TRUE(spooler.Write(hQuiet, Job(2, "DATA")).bResult);
  EXPECT_TRUE(spooler.EndDoc(hQuiet));
  EXPECT_EQ("DATA", quiet.Documents().at(0).strData);
  EXPECT_EQ(0, quiet.Requests("MAINSTATE"));
  spooler.ClosePort(hQuiet);
}

// Test mode is on while STATE is dropped from the simulator's answer, so both the block and the
// report fail. The deviceStatus list keeps the flags already read from MAINSTATE 0x18, with
// controller ready first, and ends with the SyntaxError. The error's text quotes the stream
// between the GP tags.
TEST_F(KoenigBauerPrinter, AnAnswerWithoutTheStateIsASyntaxError) {
  CTestModeSetting testMode;
  printer.SetValue("STATE", std::nullopt);
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);

  JsonDocument report = Report(FULL_STATUS);
  EXPECT_EQ(0, printer.Requests("VERSION"));  // the poll ends at the failed query
  EXPECT_EQ(L"notAccessible", MemberText(report, L"operationState"));
  const auto& statuses = report[L"deviceStatus"];
  ASSERT_EQ(3u, statuses.Size());
  EXPECT_EQ(L"KBA_ControllerReady", MemberText(statuses[0], L"internalId"));
  EXPECT_EQ(L"MAINSTATE, Flag: 0x8", MemberText(statuses[0], L"hardwareDescription"));
  EXPECT_EQ(L"SyntaxError", MemberText(statuses[2], L"internalId"));
  EXPECT_EQ(L"Missing 'STATE' in stream: '\n<MAINSTATE>0x18</MAINSTATE>\n<SYS>\n</SYS>\n'",
            MemberText(statuses[2], L"hardwareDescription"));
}

// "0xG" makes the number conversion throw. The report then holds a single entry carrying the
// conversion's message, and a block asked for afterwards is -1 as well.
TEST_F(KoenigBauerPrinter, AFlagWordThatIsNoNumberFailsThePoll) {
  CTestModeSetting testMode;
  printer.SetValue("MAINSTATE", "0xG");
  JsonDocument report = Report(FULL_STATUS);
  const auto& statuses = report[L"deviceStatus"];
  ASSERT_EQ(1u, statuses.Size());
  EXPECT_EQ(L"invalid stoll argument", MemberText(statuses[0], L"hardwareDescription"));
  EXPECT_EQ(-1, Block().nStatusCode);
}

}  // namespace
