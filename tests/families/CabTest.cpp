// Cab label printers: the reply reader, the status decoding and the port test at unit level, and
// a simulated printer behind the real DLL for the status block, the JSON report and jobs.

#include "CabPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "TestModeSetting.h"
#include "direct/cab/CCabPortReader.h"
#include "direct/cab/TCabPrinterHandlerClass.h"
#include "direct/cab/TParseHandlerCabHook.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"

#include <algorithm>
#include <vector>

namespace {

using namespace DriverRecords;

constexpr DWORD CAB = 10;
constexpr DWORD CAB_APL = 11;
constexpr DWORD CAB_SQX = 57;

// Each case holds the reply bytes and the offset where the recognised nine-byte frame starts. The
// cases show the rules: the second byte may be any byte, a run that is one byte short ("Y-NNNNNN")
// gives no frame, and leading bytes that start no run are skipped, so "--Y-NNNNNNN" yields the
// frame at offset 2.
TEST(CabReader, TakesTheFirstRunOfNineStatusCharacters) {
  const struct {
    std::string strData;
    int nStart;  // -1: no frame
  } cases[] = {
      {"Y-NNNNNNN", 0},
      {"\r\nYPNNNNNNY\r", 2},
      {"N\x80" "0123456", 0},  // the second byte of a run may be any byte
      {"Y-xNNNNNNNN", -1},  // a third byte outside the set ends the run
      {"Y-NNNNNN", -1},
      {"--Y-NNNNNNN", 2},
      {"", -1},
  };
  for (const auto& c : cases) {
    std::string strFrame;
    // strFrame receives the bytes the reader took as the frame; it is only checked when the reader
    // reports a match.
    const bool bFound = ReaderRecognises<CCabPortReader>(c.strData, -1, &strFrame);
    EXPECT_EQ(c.nStart >= 0, bFound) << c.strData;
    if (bFound) {
      // The expected frame is always exactly nine bytes from the case's start offset, so a reader
      // that took more or fewer bytes fails here.
      EXPECT_EQ(c.strData.substr(c.nStart, 9), strFrame) << c.strData;
    }
  }
}

// After RegisterCommands, ESC c and ESC t are each matched on a two-byte pattern, run after the
// match, passed on as data, and handled by the delay function. Command id 3 is the status marker,
// and id 5 has no command.
TEST(CabJobStream, TwoPrinterCommandsAndTheHooksFirstFourMarkers) {
  TParseHandlerCabHook parser;
  parser.RegisterCommands();
  for (DWORD dwId : {TParseHandlerCabHook::COMMAND_ESC_C, TParseHandlerCabHook::COMMAND_ESC_T}) {
    const THookCommand* pCommand = parser.GetCommand(dwId);
    ASSERT_NE(nullptr, pCommand) << dwId;
    EXPECT_EQ(2u, pCommand->m_nPatternLength);
    EXPECT_EQ(FLAG_CALL_AFTER | FLAG_AS_DATA, pCommand->m_nFlags);
    EXPECT_EQ(FUNCTION_DELAY, pCommand->m_nFunction);
  }
  ASSERT_NE(nullptr, parser.GetCommand(3));
  EXPECT_EQ(FUNCTION_STATUS_MARKER, parser.GetCommand(3)->m_nFunction);  // the status marker, as the hook has it
  EXPECT_EQ(nullptr, parser.GetCommand(5));
}

// Serial ports answer for every language id. The parallel and USB ports answer for the other ids
// but not for CAB_APL. "LAN_" ports answer, while "IP_" and "FILE:" ports do not. The lower-case
// "lpt1:" is refused, so the port name is matched case by case, and a null name is refused rather
// than read.
TEST(CabPortTest, SerialPortsAlwaysAnswerTheOthersNotForCabApl) {
  const struct {
    const wchar_t* pszPort;
    DWORD dwId;
    bool bAnswers;
  } cases[] = {
      {L"COM1:", 0xFFFFFFFF, true}, {L"COM1:", CAB_APL, true},   {L"LPT1:", 0xFFFFFFFF, true},
      {L"LPT1:", CAB_APL, false},   {L"USB001", CAB, true},       {L"USB001", CAB_APL, false},
      {L"LAN_1", CAB_SQX, true},    {L"IP_10.0.0.7", CAB, false}, {L"FILE:", 0xFFFFFFFF, false},
      {L"lpt1:", CAB, false},       {nullptr, CAB, false},
  };
  // The null case is streamed as "null" because a null wide-string pointer cannot be streamed into
  // the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(c.bAnswers, IsComUsbLanLptPort(c.pszPort, c.dwId)) << (c.pszPort ? c.pszPort : L"null") << " " << c.dwId;
}

// The code of a plain reply comes from its bytes: 'N' as the first byte gives 1 and Offline, 'Y'
// as the last byte gives -3 (printing), and any other second byte gives its own value, so 'P'
// gives 80 and Out of paper. An SQX reply adds twelve flags, each 'Y' at index i giving 200 + i,
// for example "YNNNYNNNNNNN" giving 200 and 204. A reply shorter than nine bytes gives -1 and the
// stop state.
TEST(CabStatus, TheReplyGivesStatusNumbersTextAndPrinterState) {
  const std::string N12(12, 'N');
  const struct {
    DWORD dwId;
    std::string strReply;
    std::vector<SHORT> vecNumbers;
    std::wstring strText;
    DWORD dwState;
  } cases[] = {
      {CAB, "Y-NNNNNNN", {0}, L"", CAB_RUN},
      {CAB, "Y-NNNNNNY", {-3}, L"", CAB_RUN},
      {CAB, "YPNNNNNNN", {80}, L"Error - Out of paper", CAB_STOP},
      {CAB, "YPNNNNNNY", {-3, 80}, L"", CAB_RUN},  // behind "printing" the letter is not looked up
      {CAB, "N-NNNNNNN", {1}, L"Warning - Offline", CAB_HOLD},
      {CAB, "NgNNNNNNN", {'g'}, L"Error - 90\u00B0 error", CAB_STOP},
      {CAB, "YqNNNNNNN", {'q'}, L"", CAB_RUN},  // a letter without a row
      {CAB, "Y-NN", {-1}, L"", CAB_STOP},
      {CAB_SQX, "Y-NNNNNNN" + N12, {0}, L"", CAB_RUN},
      {CAB_SQX, "Y-NNNNNNNYNNNYNNNNNNN", {200, 204}, L"Warning - Paused, Ribbon low", CAB_HOLD},
      {CAB_SQX, "YP" "NNNNNNN" "NYNNNNNNNNNN", {80, 201}, L"Error - Out of paper, Job Loaded", CAB_STOP},
      {CAB_SQX, "N-NNNNNNN" "NNNNNNNNYNNN", {1, 208}, L"Warning - Offline, Applicator ready", CAB_HOLD},
      {CAB_SQX, "Y-NNNNNNN" "NNNYNNNNNNNN", {203}, L"Printing - Feeding", CAB_RUN},
  };
  for (const auto& c : cases) {
    // status starts zeroed, so the zero checked behind the expected codes proves that the decoder
    // ended the list and did not leave it as it was.
    TPrinterStatus status{};
    std::wstring strText;
    // dwState is seeded with 99, a value no case expects, so a decoder that skips setting the
    // state fails the comparison.
    DWORD dwState = 99;
    TCabPrinterHandlerClass::DecodeStatus(c.strReply, &status, strText, dwState, c.dwId);
    EXPECT_EQ(c.vecNumbers, std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + c.vecNumbers.size()))
        << c.strReply;
    // The list is terminated: the slot right after the last expected code must be 0.
    EXPECT_EQ(0, status.anNativeCodes[c.vecNumbers.size()]) << c.strReply;
    // The main status code is always the first code in the list, for example -3 ahead of 80 when
    // the printer is printing and also reports an error byte.
    EXPECT_EQ(c.vecNumbers[0], status.nStatusCode) << c.strReply;
    EXPECT_EQ(c.strText, strText) << c.strReply;
    EXPECT_EQ(c.dwState, dwState) << c.strReply;
  }
}

// With every flag set, the codes are -3, 80 and then 200 to 211, which is fourteen in all. Only
// the first twelve fit in anNativeCodes, so 210 and 211 are dropped from the list, but the text
// still names all twelve flags.
TEST(CabStatus, FourteenCodesFillTwelveStatusNumbersAndAllCountForTheText) {
  TPrinterStatus status{};
  std::wstring strText;
  DWORD dwState = 99;
  // The error byte 'P' is behind "printing", so "Out of paper" is absent from the text and the
  // state comes out as hold rather than stop.
  TCabPrinterHandlerClass::DecodeStatus("YPNNNNNNY" + std::string(12, 'Y'), &status, strText, dwState, CAB_SQX);
  EXPECT_EQ((std::vector<SHORT>{-3, 80, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209}),
            std::vector<SHORT>(std::begin(status.anNativeCodes), std::end(status.anNativeCodes)));
  EXPECT_EQ(0, status.awLevels[0]);  // nothing written behind the list
  EXPECT_EQ(-3, status.nStatusCode);
  EXPECT_EQ(L"Warning - Paused, Job Loaded, Not ready to print, Feeding, Ribbon low, Paper low, "
            L"Label in demand position, Label on vacuum plate, Applicator ready, External pause signal active, "
            L"External print signal active, Printhead cleaning required",
            strText);
  EXPECT_EQ(static_cast<DWORD>(CAB_HOLD), dwState);
}

// Language id 12 is not one of the Cab ids, so the handler returns 0 without writing to the port.
// It marks the result, the main code and the first native code as -1.
TEST(CabHandler, AnotherLanguageIdIsNotAskedAndGivesMinusOne) {
  TTestHandler<TCabPrinterHandlerClass> test(CAB);
  TPrinterStatus status{};
  DWORD dwStatus = 0;
  EXPECT_EQ(0u, test.pHandler->GetStatusFromPrinter(&dwStatus, &status, 12, 5));
  EXPECT_EQ(static_cast<DWORD>(-1), dwStatus);
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
  EXPECT_EQ("", test.pSystem->m_strWritten);
}

// SetUp lets the base fixture build the spooler, port and simulated printer first, and then
// selects CAB. JobTexts returns the status texts that the spooler model stored for one job, in the
// order they were set.
class CabPrinter : public CPrintJobFixture<CCabPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(CAB);
  }
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts; }
};

// Reading the block sends the single ESC s query ending in CR LF. The reply's printing flag and
// 'P' byte give the codes -3 and 80, and a terminating 0 follows them.
TEST_F(CabPrinter, TheBlockCarriesTheMainStatus) {
  printer.SetStatus({"YPNNNNNNY"});
  const TPrinterStatus status = Block();
  EXPECT_EQ("\x1Bs\r\n", printer.Received());
  EXPECT_EQ(-3, status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{-3, 80, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
}

// An SQX printer gets the ESC z flags query right after the status query. With the default status
// reply and flags at indexes 0 and 4, the codes are 200 and 204, and 200 becomes the main code.
TEST_F(CabPrinter, SqxPrintersAreAskedForTheirFlagsToo) {
  UseLanguage(CAB_SQX);
  printer.SetFlags("YNNNYNNNNNNN");
  const TPrinterStatus status = Block();
  EXPECT_EQ("\x1Bs\r\n\x1Bz\r\n", printer.Received());
  EXPECT_EQ(200, status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{200, 204, 0}), std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + 3));
}

// The report lists the printer's codes as unknown errors; in test mode with the code.
TEST_F(CabPrinter, TheJsonReportNamesTheCode) {
  // testMode lives until the end of the test, so the report below is built while it exists.
  CTestModeSetting testMode;
  printer.SetStatus({"YPNNNNNNN"});
  // With an error byte of 'P', the report must contain the UnknownError entry and the code 80 in
  // its text.
  const std::wstring strReport = ReportText(spooler, hPort, FULL_STATUS);
  ASSERT_FALSE(strReport.empty());
  EXPECT_NE(std::wstring::npos, strReport.find(L"\"UnknownError\"")) << strReport;
  EXPECT_NE(std::wstring::npos, strReport.find(L"(Code: 80)")) << strReport;
}

// Only the first write fails, and that write is the status query itself, so no reply is read and
// every code is -1.
TEST_F(CabPrinter, AFailedWriteGivesMinusOne) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const TPrinterStatus status = Block();
  EXPECT_EQ(-1, status.nStatusCode);
  EXPECT_EQ(-1, status.anNativeCodes[0]);
}

// The loop reuses one printer across both languages. Each pass queues its own job, so
// Documents().back() and JobTexts refer to that pass's job.
TEST_F(CabPrinter, AnErrorStopsTheJobData) {
  for (DWORD dwId : {CAB, CAB_SQX}) {
    UseLanguage(dwId);
    printer.SetStatus({"YPNNNNNNN"});
    const DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    // The settings record for one printer, the job-information record for the other.
    const std::string strRecord = dwId == CAB ? SettingsRecord(TSettings{}) : JobInformationRecord(1, 1, 0);
    // The first write already fails because the status query before the data reports Out of paper.
    // The later write of the same job then fails with ERROR_WRITE_FAULT, and neither "LABELS" nor
    // "MORE LABELS" reaches the printer.
    const CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strRecord + "LABELS");
    const CSpoolerStandIn::TWriteOutcome next = spooler.Write(hPort, "MORE LABELS");
    spooler.EndDoc(hPort);
    EXPECT_FALSE(first.bResult) << dwId;
    EXPECT_FALSE(next.bResult) << dwId;
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), next.dwError) << dwId;
    EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELS")) << dwId;
    EXPECT_EQ(L"Error - Out of paper", JobTexts(dwJobId).back()) << dwId;
  }
}

// The printer replies offline three times and then online. The monitor queries again after each
// offline reply, so four queries are sent before the data.
TEST_F(CabPrinter, AnOfflinePrinterHoldsTheDataUntilItIsOnline) {
  for (DWORD dwId : {CAB, CAB_SQX}) {
    UseLanguage(dwId);
    printer.SetStatus({"N-NNNNNNN", "N-NNNNNNN", "N-NNNNNNN", "Y-NNNNNNN"});
    // The request count is taken as a difference because the printer keeps counting across both
    // passes of the loop.
    const int nBefore = printer.Requests();
    const DWORD dwJobId = QueueJob();
    ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    EXPECT_TRUE(spooler.Write(hPort, SettingsRecord(TSettings{}) + "LABELS").bResult) << dwId;
    spooler.EndDoc(hPort);
    EXPECT_EQ(4, printer.Requests() - nBefore) << dwId;
    const std::vector<std::wstring> vecTexts = JobTexts(dwJobId);
    // Each offline reply adds one "Warning - Offline" text, and the online reply clears the job
    // text to empty.
    EXPECT_EQ(3, std::count(vecTexts.begin(), vecTexts.end(), L"Warning - Offline")) << dwId;
    EXPECT_EQ(L"", vecTexts.back()) << dwId;
    // The printer gets the job's bytes only behind the query that found it online. Documents()
    // answers a copy: the document is taken by value, never by a reference into that copy.
    const std::string strQuery =
        CCabPrinter::STATUS_REQUEST + (dwId == CAB_SQX ? CCabPrinter::FLAGS_REQUEST : std::string());
    const std::string strData = printer.Documents().back().strData;
    std::string strExpected;
    for (int i = 0; i < 4; ++i) strExpected += strQuery;
    EXPECT_EQ(strExpected + "LABELS", strData) << dwId;
  }
}

// The status query through the real DLL on a printer that answers the request with the bytes of
// each case: the block's code ("QVMGetStatus") and the report's overall status.
class CabReply : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  struct TCase {
    const char* pszName;
    std::string strReply;
    LONG nCode;
    const wchar_t* pszOverall;
  };
  void ExpectAnswers(DWORD dwId, const std::string& strRequest, std::initializer_list<TCase> cases) {
    UseLanguage(dwId);
    for (const TCase& c : cases) {
      printer.Answer(strRequest, CSimulatedPrinter::Whole(c.strReply));
      EXPECT_EQ(c.nCode, Block().nStatusCode) << dwId << " " << c.pszName;
      EXPECT_EQ(c.pszOverall, OverallStatus(spooler, hPort, FULL_STATUS)) << dwId << " " << c.pszName;
    }
  }
};

// An SQX reply counts only as a whole line: nine status bytes, twelve flag bytes and a CR. An
// echoed request, a status without flags, flags that are not N or Y, or a first or last status
// byte that is not N or Y all leave the query without an answer. The error byte still gives its
// own value, for example 'P' giving 80 and 0xC1 giving 193.
TEST_F(CabReply, AnSqxReplyNeedsItsWholeLineOfStatusCharacters) {
  const std::string N12(12, 'N');
  const std::string strRequest = CCabPrinter::STATUS_REQUEST + CCabPrinter::FLAGS_REQUEST;
  ExpectAnswers(CAB_SQX, strRequest,
                {
                    {"ready", "Y-NNNNNNN" + N12 + "\r", 0, L"ok"},
                    {"printing", "Y-NNNNNNY" + N12 + "\r", -3, L"ok"},
                    {"out of paper", "YPNNNNNNN" + N12 + "\r", 'P', L"error"},
                    {"the request echoed", strRequest, STATUS_CODE_NO_ANSWER, L"error"},
                    {"the status without its flags", "Y-NNNNNNN\r", STATUS_CODE_NO_ANSWER, L"error"},
                    {"noise ending in CR", "\x93\x11Q\x07z\r", STATUS_CODE_NO_ANSWER, L"error"},
                    {"flags that are no flags", "Y-NNNNNNN" + std::string(12, 'x') + "\r", STATUS_CODE_NO_ANSWER,
                     L"error"},
                    {"no online flag", "?-NNNNNNN" + N12 + "\r", STATUS_CODE_NO_ANSWER, L"error"},
                    {"no printing flag", "Y-NNNNNN?" + N12 + "\r", STATUS_CODE_NO_ANSWER, L"error"},
                    {"an error byte above 127", "Y\xC1NNNNNNN" + N12 + "\r", 0xC1, L"error"},
                });
}

// A job-time query that reads no status line is a query without an answer: the job's data stop.
TEST_F(CabReply, AnSqxPrinterThatEchoesTheRequestStopsTheJob) {
  UseLanguage(CAB_SQX);
  const std::string strRequest = CCabPrinter::STATUS_REQUEST + CCabPrinter::FLAGS_REQUEST;
  // The printer echoes the request back, so the job-time query reads no status line.
  printer.Answer(strRequest, CSimulatedPrinter::Whole(strRequest));
  const TJobRun run = RunJob(JobInformationRecord(1, 1, 0) + "LABELS");
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELS"));
  const std::vector<std::wstring> vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  // The job text records "Error - Not Accessible" rather than a decoded status.
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Error - Not Accessible"));
}

// The error byte is the printer's code as it stands, never a negative number of the monitor's own.
TEST_F(CabReply, TheErrorByteReadsUnsigned) {
  // The bytes 0xC1 and 0xFD come out as 193 and 253, not as negative values. An offline reply
  // whose second byte is 0xFD gives 253 rather than the offline code 1, and its overall status is
  // error.
  ExpectAnswers(CAB, CCabPrinter::STATUS_REQUEST,
                {
                    {"ready", "Y-NNNNNNN", 0, L"ok"},
                    {"an error byte above 127", "Y\xC1NNNNNNN", 0xC1, L"error"},
                    {"offline with byte 0xFD", "N\xFDNNNNNNN", 0xFD, L"error"},
                });
}

// ESC c and ESC t are registered as delay commands passed on as data, so the job's bytes reach the
// printer unchanged.
TEST_F(CabPrinter, EscCAndEscTReachThePrinter) {
  EXPECT_TRUE(Print("LABEL\x1B" "cCUT\x1B" "tEND", 65536).bResult);
  EXPECT_EQ("LABEL\x1B" "cCUT\x1B" "tEND", printer.Documents().back().strData);
}

// The failed write is the job-time status query, so the job fails before "LABELS" is sent.
TEST_F(CabPrinter, APrinterThatCannotBeReachedStopsTheJob) {
  printer.FailNextWrites(1, ERROR_GEN_FAILURE);
  const DWORD dwJobId = QueueJob();
  ASSERT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, SettingsRecord(TSettings{}) + "LABELS");
  spooler.EndDoc(hPort);
  EXPECT_FALSE(outcome.bResult);
  // The end of the job asks once more, and the printer answers then.
  EXPECT_EQ((std::vector<std::wstring>{L"Error - Not Accessible", L""}), JobTexts(dwJobId));
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("LABELS"));
}

}  // namespace
