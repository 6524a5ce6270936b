// Ultimate laser markers: the status reader, the status parse and the line ends alone, and a
// simulated marker behind the real DLL for the full report and the job sent line by line.

#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "UltimatePrinter.h"
#include "direct/ultimate/CUltimatePortReader.h"
#include "direct/ultimate/TUltimatePrinterHandlerClass.h"

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string ACK_TEXT = "\x06";

TEST(UltimateReader, TheStatusFrameIsTheNumberAndTextOnceTheTextHasEnded) {
  const struct {
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {ACK_TEXT + ";0000;LaserStatusReady;\r\n", true, "0000;LaserStatusReady"},
      {ACK_TEXT + ";0000;LaserStatusReady\r\n", true, "0000;LaserStatusReady"},
      {ACK_TEXT + ";0000;LaserStatusReady\n", true, "0000;LaserStatusReady"},
      {ACK_TEXT + ";9C41;Bad;", true, "9C41;Bad"},
      {ACK_TEXT + ";0000;;\r\n", true, "0000;"},
      // Split: the text has not ended yet, whatever its length.
      {ACK_TEXT + ";0000;LaserStatusRea", false, ""},
      {ACK_TEXT + ";0000;", false, ""},
      {ACK_TEXT + ";00", false, ""},
      // A job line's answer in front: the last reply decides.
      {ACK_TEXT + ";0000;\r\n" + ACK_TEXT + ";0002;LaserStatusMarking;\r\n", true, "0002;LaserStatusMarking"},
      {ACK_TEXT + ";0000;LaserStatusReady;\r\n" + ACK_TEXT + ";0002;Laser", false, ""},
      {"0000;LaserStatusReady;\r\n", false, ""},
  };
  for (const auto& c : cases) {
    std::string strFrame;
    EXPECT_EQ(c.bComplete, ReaderRecognises<CUltimatePortReader>(c.strData, -1, &strFrame)) << c.strData;
    if (c.bComplete) {
      EXPECT_EQ(c.strFrame, strFrame) << c.strData;
    }
  }
}

TEST(UltimateStatus, TheNumberAndTheLaserStateGiveCodesEntriesAndTheVerdict) {
  const struct {
    std::string strFrame;
    bool bGoOn;
    LONG nCode;
    SHORT nSecond;
    std::vector<EStatusID> vecIDs;
    std::wstring strFirstText;
  } cases[] = {
      {"0000;LaserStatusReady", true, 7001, 0, {UP_LaserStatusReady}, L""},
      {"0001;LaserStatusMarking", true, 7002, 0, {UP_LaserStatusMarking}, L""},
      {"9C41;Unknown command", false, 4, 0, {SyntaxError}, L"Unknown command(Code: 40001)"},
      {"1234;Strange", false, 8000, 0, {UnknownError}, L"Strange(Code: 4660)"},
      {"0002;LaserStatusPause", false, 2, 7005, {UP_InterfaceBusy, UP_LaserStatusPause}, L"LaserStatusPause(Code: 2)"},
  };
  for (const auto& c : cases) {
    TPrinterStatus status{};
    TStatusResult result;
    EXPECT_EQ(c.bGoOn, TUltimatePrinterHandlerClass::ParseStatus(c.strFrame, &status, result)) << c.strFrame;
    EXPECT_EQ(c.nCode, status.nStatusCode) << c.strFrame;
    EXPECT_EQ(c.nCode, status.anNativeCodes[0]) << c.strFrame;
    EXPECT_EQ(c.nSecond, status.anNativeCodes[1]) << c.strFrame;
    ASSERT_EQ(c.vecIDs.size(), result.m_vecStatus.size()) << c.strFrame;
    for (size_t i = 0; i < c.vecIDs.size(); ++i) EXPECT_EQ(c.vecIDs[i], result.m_vecStatus[i].m_eID) << c.strFrame;
    EXPECT_EQ(c.strFirstText, result.m_vecStatus[0].m_strHardwareDescription) << c.strFrame;
  }
}

TEST(UltimateLines, ALineEndsAtAnUnescapedSemicolonCrLf) {
  EXPECT_EQ(10u, TUltimatePrinterHandlerClass::FindLineEnd("SetA(1);\r\nB;\r\n", 0));
  EXPECT_EQ(14u, TUltimatePrinterHandlerClass::FindLineEnd("SetA(1);\r\nB;\r\n", 10));
  EXPECT_EQ(12u, TUltimatePrinterHandlerClass::FindLineEnd("A\\;\r\nB(2);\r\n", 0));
  EXPECT_EQ(std::string::npos, TUltimatePrinterHandlerClass::FindLineEnd("A\\;\r\n", 0));
  EXPECT_EQ(std::string::npos, TUltimatePrinterHandlerClass::FindLineEnd("A;\r", 0));
  EXPECT_EQ(std::string::npos, TUltimatePrinterHandlerClass::FindLineEnd("A;\n\r", 0));
}

class UltimatePrinter : public CPrintJobFixture<CUltimatePrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(74);
  }
};

TEST_F(UltimatePrinter, TheFullReportAsksTheStatusAndTheSixValues) {
  const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
  ASSERT_FALSE(report.HasParseError());
  EXPECT_EQ(L"CurrentJob=Job7;FirmwareVersion=2.4|1187;LaserEmissionSource=CO2;TotalPrintCount=123456;"
            L"BatchPrintCount=42;BatchProductCount=17;",
            ParameterText(report[L"deviceParameters"]));
  for (const char* pszQuery : {"GetStatus;", "GetJob;", "GetVersion;", "GetEmissionSource;", "GetGlobalCounter;",
                               "GetMarkingCounter;", "GetProductCounter;"})
    EXPECT_EQ(1, printer.RequestCount(pszQuery)) << pszQuery;
  EXPECT_EQ(7001, Block().nStatusCode);
}

TEST_F(UltimatePrinter, ABadStatusAsksNoValuesAndAMarkerNotReachedGivesMinusOne) {
  printer.SetStatus("9C41", "Unknown command");
  const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
  ASSERT_FALSE(report.HasParseError());
  EXPECT_EQ(0, printer.RequestCount("GetJob;"));
  EXPECT_EQ(4, Block().nStatusCode);
  printer.SetSilent(true);
  const TPrinterStatus status = Block();
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]);
}

// A marker that answers its status but not a value query: the chain of queries stops there, the
// status stands in the block and in the report, and the query left unanswered is dropped, so the
// next query asks for the status afresh instead of reading that query's late answer.
TEST_F(UltimatePrinter, AValueQueryLeftUnansweredLeavesTheStatusStanding) {
  printer.LeaveUnanswered("GetVersion;");
  const JsonDocument report = ParseReport(ReportText(spooler, hPort, FULL_STATUS));
  ASSERT_FALSE(report.HasParseError());
  EXPECT_STREQ(L"online", report[L"operationState"].GetString());
  EXPECT_EQ(L"CurrentJob=Job7;", ParameterText(report[L"deviceParameters"]));
  EXPECT_EQ(0, printer.RequestCount("GetEmissionSource;"));
  std::vector<std::wstring> vecEntries;
  for (const auto& entry : report[L"deviceStatus"].GetArray()) vecEntries.push_back(entry[L"internalId"].GetString());
  EXPECT_EQ(std::vector<std::wstring>{L"UP_LaserStatusReady"}, vecEntries);
  const TPrinterStatus status = Block();
  EXPECT_EQ(7001, status.nStatusCode);
  EXPECT_EQ(7001, status.anNativeCodes[0]);
  EXPECT_EQ(2, printer.RequestCount("GetStatus;"));
}

TEST_F(UltimatePrinter, TheJobGoesLineByLineEachAnswered) {
  const std::string strJob = "SetText(a);\r\nSetText(b\\;\r\nc);\r\nMark();\r\n";
  const TJobRun run = RunJob(strJob);
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"SetText(a);\r\n", "SetText(b\\;\r\nc);\r\n", "Mark();\r\n"}),
            printer.LabelLines());
  EXPECT_EQ(strJob, printer.Documents().back().strData);
}

TEST_F(UltimatePrinter, ARefusedLineFailsTheJobWithTheReasonAndDropsTheRest) {
  printer.RefuseLine(1, "A029");
  const TJobRun run = RunJob("A();\r\nB();\r\nC();\r\nD();\r\n");
  EXPECT_EQ((std::vector<std::string>{"A();\r\n", "B();\r\n"}), printer.LabelLines());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("C();"));
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Label update failed - Command Action Error"));
}

TEST_F(UltimatePrinter, ALineSplitAcrossSpoolerBlocksArrivesWhole) {
  // Blocks of 5 bytes cut every line; the three-byte end of the job is sent as it is.
  const TJobRun run = RunJob("SetText(long);\r\nMark();\r\nEnd", 5);
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"SetText(long);\r\n", "Mark();\r\n"}), printer.LabelLines());
  const std::vector<std::string> vecWrites = printer.Writes();
  EXPECT_NE(vecWrites.end(), std::find(vecWrites.begin(), vecWrites.end(), "SetText(long);\r\n"));
  EXPECT_NE(vecWrites.end(), std::find(vecWrites.begin(), vecWrites.end(), "Mark();\r\n"));
  EXPECT_EQ("SetText(long);\r\nMark();\r\nEnd", printer.Documents().back().strData);
}

// The scanner holds an ESC at the job's end, as it may start a driver marker: it goes out after
// the kept rest, within the job.
TEST_F(UltimatePrinter, BytesHeldToTheJobsEndGoOutInOrder) {
  const TJobRun run = RunJob("Mark();\r\nEnd\x1B");
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ("Mark();\r\nEnd\x1B", printer.Documents().back().strData);
  RunJob("Next();\r\n");
  EXPECT_EQ("Next();\r\n", printer.Documents().back().strData);
}

// The marker on a network port, whose empty read waits a whole read time-out.
class UltimateNetworkPrinter : public UltimatePrinter {
protected:
  void SetUp() override {
    UltimatePrinter::SetUp();
    UseNetworkPort();
  }
};

// "SetVariable;Field0;Value;" CR LF, ...
std::string VariableLines(int nLines) {
  std::string strLines;
  for (int i = 0; i < nLines; ++i) strLines += "SetVariable;Field" + std::to_string(i) + ";Value;\r\n";
  return strLines;
}

// The answer's CR LF ends the wait for it: reading on to an empty read would cost every line a
// whole read time-out (a 20-line job took a minute).
TEST_F(UltimateNetworkPrinter, EachLineWaitsOnlyUntilItsAnswerHasCome) {
  TJobRun run;
  const TPortCost cost = PortCostOf([&] { run = RunJob(VariableLines(20)); });
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(20u, printer.LabelLines().size());
  EXPECT_LT(cost.ullTookMs, 3000u) << "a 20-line job waited a read time-out";
  EXPECT_TRUE(Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

TEST_F(UltimateNetworkPrinter, AMarkerThatAnswersASecondLateStillTakesEachLine) {
  printer.DelayAnswers(1000);
  const TJobRun run = RunJob(VariableLines(3));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(3u, printer.LabelLines().size());
  EXPECT_TRUE(Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

TEST_F(UltimateNetworkPrinter, ARefusalIsReadToItsEndAndFailsTheJob) {
  printer.RefuseLine(1, "A029");
  const TJobRun run = RunJob(VariableLines(4));
  EXPECT_EQ(2u, printer.LabelLines().size());
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(), L"Label update failed - Command Action Error"));
}

TEST_F(UltimateNetworkPrinter, ASilentMarkerFailsTheWriteAfterItsFirstLine) {
  printer.SetSilent(true);
  ASSERT_TRUE(StartJob());
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, VariableLines(3));
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  EXPECT_EQ(1u, printer.LabelLines().size());
  EXPECT_TRUE(spooler.EndDoc(hPort));
}

}  // namespace
