// Intercom5 printers (simulated) behind the real DLL: the status query, and the job messages in the
// print data with the print group stopped and restarted around them. Also the job messages' length
// rules and the meaning of the printer's answers, at unit level.

#include "FakeSystem.h"
#include "Intercom5Printer.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "StatusTexts.h"
#include "TestHandler.h"
#include "framed/intercom5/TIntercom5PrinterHandlerClass.h"
#include "framed/intercom5/TParseHandler_Intercomm5.h"

#include <cstring>

namespace {

using TGroupWrite = CIntercom5Printer::TPrintGroupWrite;
using TMessages = TParseHandler_Intercomm5;

// Puts the most significant byte first, as the job messages' length fields are laid out; 7 gives
// the bytes 00 00 00 07.
std::string BigEndian(DWORD dwValue) {
  return {static_cast<char>(dwValue >> 24), static_cast<char>(dwValue >> 16), static_cast<char>(dwValue >> 8),
          static_cast<char>(dwValue)};
}
// A four-byte length, then the bytes themselves: Block("Carton") is 10 bytes, and Block("") is
// just four zero length bytes.
std::string Block(const std::string& strBytes) { return BigEndian(static_cast<DWORD>(strBytes.size())) + strBytes; }

// The print group state query as the driver puts it into the print data.
std::string GroupStateQuery(char chGroup = 1) { return std::string("\x04\x01\x6A\x13", 4) + chGroup; }
// Job message 1100 (select a label): one byte, then the label's folder and name.
std::string SelectLabel() { return std::string("\x07\x01\x04\x4C\x00", 5) + Block("/labels") + Block("Carton"); }

std::wstring LongText(EStatusID eID) { return EStatusIDToLongString(eID); }

class Intercom5Printer : public CPrintJobFixture<CIntercom5Printer> {
protected:
  // Every test of this fixture runs with language 70, the same value the handler in the answers
  // test is made with.
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(70);
  }
  // The tests read back() of this list as the job's latest text.
  std::vector<std::wstring> JobTexts(DWORD dwJobId) { return spooler.Model().GetJob(PRINTER, dwJobId).vecStatusTexts; }
  // One job; its id.
  DWORD RunJob(const std::string& strData, CSpoolerStandIn::TWriteOutcome& outcome) {
    // Each call queues a new job, so the id it returns picks out only this run's texts.
    const DWORD dwJobId = QueueJob();
    // A failed StartDoc is reported as a test failure, but the write still goes ahead.
    EXPECT_TRUE(spooler.StartDoc(hPort, PRINTER, dwJobId, L"Labels"));
    // All the data goes in one write, so the group must be stopped and started again inside it;
    // the outcome holds the result, the bytes taken and the error.
    outcome = spooler.Write(hPort, strData);
    // EndDoc runs even after a failed write, so the job is closed in every test.
    spooler.EndDoc(hPort);
    return dwJobId;
  }
};

TEST_F(Intercom5Printer, TheStatusQueryReportsTheWorstAlert) {
  printer.SetAlerts({5011});  // ink low
  // Inside the test body the fixture's member Block() hides the free Block helper. The worst
  // alert's code, 5011, becomes the status code, and the printhead count must have been asked for
  // at least once.
  EXPECT_EQ(5011, Block().nStatusCode);
  EXPECT_LT(0, printer.Requests(CIntercom5Printer::ID_NUMBER_OF_PRINTHEADS));
}

TEST_F(Intercom5Printer, ARunningPrintGroupIsStoppedForTheJobMessagesAndStartedAgain) {
  // The query names group 2, so both the stop and the start are expected for group 2, not for the
  // default group 1.
  const std::string strJob = "LABELDATA" + GroupStateQuery(2) + SelectLabel() + "MORE";
  CSpoolerStandIn::TWriteOutcome outcome;
  const DWORD dwJobId = RunJob(strJob, outcome);
  EXPECT_TRUE(outcome.bResult);
  // Every byte counts as taken, including those of the job message.
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ((std::vector<TGroupWrite>{{2, CIntercom5Printer::PRINT_GROUP_STOP}, {2, CIntercom5Printer::PRINT_GROUP_START}}),
            printer.PrintGroupWrites());
  const std::string strData = printer.Documents().at(0).strData;
  // The printer's data starts with the job data and the query as sent, followed by these bytes and
  // not by the select-label message.
  EXPECT_EQ(0u, strData.find("LABELDATA" + GroupStateQuery(2) + "\x06\x01\x15\x8A\x02" + std::string(1, '\0')));
  // The data after the job message still reaches the printer and ends its data.
  EXPECT_EQ(strData.size() - 4, strData.rfind("MORE"));
  const std::vector<std::wstring> vecTexts = JobTexts(dwJobId);
  // The answer to message 1100 shows the general result and the label result, joined after the
  // state word.
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(),
                                      L"Printing - " + LongText(IC5_GENRES_WRITE_SUCCESS) + L", " +
                                          LongText(IC5_SELECTLBLRES_SUCCESS)));
}

TEST_F(Intercom5Printer, ARefusedLabelStopsTheJob) {
  // General result 0 with label result 1: the write succeeded, but the label was refused.
  printer.SetJobResponse(CIntercom5Printer::ID_JOB_1100, {0, WORD{1}});  // invalid label
  CSpoolerStandIn::TWriteOutcome outcome;
  const DWORD dwJobId = RunJob("LABELDATA" + SelectLabel() + "NEVER SENT", outcome);
  // The printer is in error: the next write of job data fails, and nothing more is sent.
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(29u, outcome.dwError);
  // Data after the refused message never reaches the printer.
  EXPECT_EQ(std::string::npos, printer.Documents().at(0).strData.find("NEVER SENT"));
  const std::vector<std::wstring> vecTexts = JobTexts(dwJobId);
  ASSERT_FALSE(vecTexts.empty());
  // The last text keeps both results, now under Error.
  EXPECT_EQ(L"Error - " + LongText(IC5_GENRES_WRITE_SUCCESS) + L", " + LongText(IC5_SELECTLBLRES_INVALID_LABEL),
            vecTexts.back());
}

TEST_F(Intercom5Printer, AFailedGroupCheckStopsTheJob) {
  // Group 1, the one the default query asks about, is put in state 3, and the driver's check is
  // expected to fail on it.
  printer.SetPrintGroupState(1, 3);
  CSpoolerStandIn::TWriteOutcome outcome;
  const DWORD dwJobId = RunJob(GroupStateQuery() + SelectLabel() + "NEVER SENT", outcome);
  // Only the query reaches the printer: the select-label message and the data after it are never
  // sent.
  EXPECT_EQ(GroupStateQuery(), printer.Documents().at(0).strData);
  EXPECT_TRUE(printer.PrintGroupWrites().empty());
  EXPECT_EQ(L"Error - group state check failed", JobTexts(dwJobId).back());
}

// SelectLabel() is 26 bytes, with length fields at offsets 5 and 16. With 20 bytes the second
// length field is exactly in and the length is still unknown; with 21 bytes it is known as 26.
TEST(Intercom5JobMessages, LengthsFollowTheBlocksAndWaitForLengthFields) {
  TMessages handler;
  handler.RegisterCommands();
  // 4 header bytes, blocks of 6, 4 and 7, then one byte: 22 in all, so 21 bytes are not enough.
  const std::string strMessage1023 = std::string("\x07\x01\x03\xFF", 4) + Block("ab") + Block("") + Block("xyz") + "!";
  // 40 bytes: a 4-byte header, two blocks of 5, a pair count of 2, then blocks of 6, 6, 6 and 4.
  const std::string strPairs = std::string("\x07\x01\x03\xF9", 4) + Block("a") + Block("b") + BigEndian(2) +
                               Block("k1") + Block("v1") + Block("k2") + Block("");
  const struct {
    const char* pszName;
    DWORD dwId;
    std::string strData;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {
      {"1023 whole", TMessages::COMMAND_MESSAGE_1023, strMessage1023, true, 22},
      {"1023 one byte short", TMessages::COMMAND_MESSAGE_1023, strMessage1023.substr(0, 21), false, 0},
      {"1100 once its last length field is in", TMessages::COMMAND_MESSAGE_1100, SelectLabel().substr(0, 21), true,
       static_cast<DWORD>(SelectLabel().size())},
      {"1100 with exactly its last length field", TMessages::COMMAND_MESSAGE_1100, SelectLabel().substr(0, 20), false,
       0},
      {"1100 with its second length field cut", TMessages::COMMAND_MESSAGE_1100, SelectLabel().substr(0, 18), false, 0},
      {"1017 with its pairs", TMessages::COMMAND_MESSAGE_1017, strPairs + "tail", true,
       static_cast<DWORD>(strPairs.size())},
      // The last pair's empty block ends the data: its length field counts, it is not skipped.
      {"1017 ending in an empty block", TMessages::COMMAND_MESSAGE_1017, strPairs, true,
       static_cast<DWORD>(strPairs.size())},
      {"1017 with a pair's length cut", TMessages::COMMAND_MESSAGE_1017, strPairs.substr(0, strPairs.size() - 2), false, 0},
      {"1017 claiming four billion pairs", TMessages::COMMAND_MESSAGE_1017,
       std::string("\x07\x01\x03\xF9", 4) + Block("") + Block("") + BigEndian(0xFFFFFFFF) + Block("k") + "xyz", false,
       0},
      {"group state query", TMessages::COMMAND_PRINT_GROUP_STATE, GroupStateQuery(), true, 5},
  };
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    const bool bKnown = handler.GetCommandLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                 static_cast<DWORD>(c.strData.size()), c.dwId, dwLength);
    EXPECT_EQ(c.bKnown, bKnown) << c.pszName;
    // dwLength starts at 0 and is not checked for the cases where the length cannot yet be told.
    if (bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.pszName;
    }
  }
}

TEST(Intercom5Answers, EachCodeHasItsTextAndOutcome) {
  TTestHandler<TIntercom5PrinterHandlerClass> test(70);
  // Outcome 2 goes with Printing, 1 with Warning and 0 with Error. A general code that is not
  // listed gives the undefined-response text with no state word, and 0xFFFF as the label result
  // still reads as success.
  const struct {
    DWORD dwCommand;
    int nGeneral, nLabel;
    std::wstring strText;
    DWORD dwOutcome;
  } cases[] = {
      {TMessages::COMMAND_MESSAGE_1100, 0, 0xFFFF,
       L"Printing - " + LongText(IC5_GENRES_WRITE_SUCCESS) + L", " + LongText(IC5_SELECTLBLRES_SUCCESS), 2},
      {TMessages::COMMAND_MESSAGE_1100, 0, 37,
       L"Warning - " + LongText(IC5_GENRES_WRITE_SUCCESS) + L", " +
           LongText(IC5_SELECTLBLRES_EXTERNAL_LABEL_SELECTION_CONFLICT),
       1},
      {TMessages::COMMAND_MESSAGE_1023, 10, -1, LongText(IC5_GENRES_UNDEFINED_RESPONSE), 2},  // not listed
      {TMessages::COMMAND_MESSAGE_1023, 3, -1, L"Error - " + LongText(IC5_GENRES_WRITE_ERROR), 0},
      {TMessages::COMMAND_MESSAGE_1009, 3, -1, L"", 2},  // its answers are not looked at
  };
  for (const auto& c : cases) {
    std::wstring strText;
    // Because the outcome starts at 2, the 1009 case passes only if the handler leaves it alone or
    // sets 2.
    DWORD dwOutcome = 2;
    test.pHandler->FormatGeneralResponse(c.dwCommand, c.nGeneral, c.nLabel, strText, dwOutcome);
    EXPECT_EQ(c.strText, strText) << c.dwCommand << " " << c.nGeneral;
    EXPECT_EQ(c.dwOutcome, dwOutcome) << c.dwCommand << " " << c.nGeneral;
  }
}

}  // namespace
