// Keyence ink-jet coders: the "EV" reader and the error list alone, the echo wait on a fake clock,
// and a simulated coder behind the real DLL for the status and the job sent command by command.

#include "DriverRecords.h"
#include "FakeSystem.h"
#include "FamilyTestHelpers.h"
#include "KeyencePrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/keyence/CKeyencePortReader.h"
#include "direct/keyence/TKeyencePrinterHandlerClass.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// The reply is "EV," and the codes, closed by CR. A bare "EV" is the request echoed (by the line or
// the coder): the reply may still follow it.
TEST(KeyenceReader, TheFrameRunsFromTheLastEvCommaToItsCr) {
  const struct {
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"EV,001,101\r", true, "EV,001,101"},
      {"EV,0\r", true, "EV,0"},
      {"xxEV,001\rEV,002\r", true, "EV,002"},
      {"ER,EV,01\r", true, "EV,01"},
      {"EV\rEV,0\r", true, "EV,0"},
      {"EV,001\rEV,00", true, "EV,001"},
      {"EV\r", false, ""},
      {"EV,001", false, ""},
      {"EV", false, ""},
      {"E", false, ""},
      {"001,101\r", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string strFrame;
    EXPECT_EQ(c.bComplete, ReaderRecognises<CKeyencePortReader>(c.strData, -1, &strFrame)) << c.strData;
    if (c.bComplete) {
      EXPECT_EQ(c.strFrame, strFrame) << c.strData;
    }
  }
}

TEST(KeyenceErrors, EveryCodeIsANumberAndATextBehindWarning) {
  const struct {
    std::string strFrame;
    std::vector<SHORT> vecCodes;
    std::wstring strText;
  } cases[] = {
      {"EV,001,101", {1, 101}, L"Warning - Main Tank Empty Error, Ink Cartridge Empty Warning"},
      {"EV,0", {0}, L"Warning - "},
      {"EV", {}, L""},
      {"EV, 15,-2,x", {15, -2, 0}, L"Warning - Head Cover Open Error, , "},
      {"EV,99999999", {32767}, L"Warning - "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.vecCodes, TKeyencePrinterHandlerClass::ErrorCodes(c.strFrame)) << c.strFrame;
    TPrinterStatus status{};
    status.anNativeCodes[0] = 77;
    EXPECT_EQ(c.strText, TKeyencePrinterHandlerClass::DecodeErrors(c.vecCodes, status)) << c.strFrame;
    EXPECT_EQ(c.vecCodes.empty() ? 0 : c.vecCodes[0], status.nStatusCode) << c.strFrame;
    for (size_t i = 0; i < c.vecCodes.size(); ++i) EXPECT_EQ(c.vecCodes[i], status.anNativeCodes[i]) << c.strFrame;
  }
}

TEST(KeyenceErrors, TwelveNumbersAtMostWhileTheTextsGoOn) {
  std::vector<SHORT> vecCodes(14, 2);
  vecCodes.back() = 1;
  TPrinterStatus status{};
  const std::wstring strText = TKeyencePrinterHandlerClass::DecodeErrors(vecCodes, status);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(2, status.anNativeCodes[i]);
  EXPECT_EQ(0, status.awLevels[0]);
  EXPECT_NE(std::wstring::npos, strText.find(L"Main Tank Empty Error"));
}

TEST(KeyenceErrors, ARefusalShowsEveryTextOfItsCode) {
  EXPECT_EQ(L"Label update failed - Status errorPriority error", TKeyencePrinterHandlerClass::RefusalText("ER,BC,03\r"));
  EXPECT_EQ(L"Label update failed - Busy error", TKeyencePrinterHandlerClass::RefusalText("ER,BC,2\r"));
  EXPECT_EQ(L"Label update failed - ", TKeyencePrinterHandlerClass::RefusalText("ER,BC,77\r"));
  EXPECT_EQ(L"Label update failed - ", TKeyencePrinterHandlerClass::RefusalText("ER,BC"));
}

struct TKeyenceJobState : TKeyencePrinterHandlerClass {
  using TKeyencePrinterHandlerClass::TKeyencePrinterHandlerClass;
  DWORD JobOk() const { return m_bJobOk; }
  void SetJobOk() { m_bJobOk = 1; }
};

TEST(KeyenceEcho, ASilentCoderEndsTheCommandAtTwentySeconds) {
  TTestHandler<TKeyenceJobState> test(71, L"COM1:");
  test.pHandler->SetJobOk();
  std::string strData = "AB1\rCD2\r";
  DWORD cbWritten = 0;
  const DWORD dwStart = test.pSystem->m_dwTick;
  EXPECT_FALSE(test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()), static_cast<DWORD>(strData.size()),
                                            &cbWritten, 10, 10, nullptr));
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 20000u);
  EXPECT_LT(test.pSystem->m_dwTick - dwStart, 20100u);
  EXPECT_EQ(0u, test.pHandler->JobOk());
  EXPECT_EQ("AB1\r", test.pSystem->m_strWritten);
  EXPECT_EQ(4u, cbWritten);
}

// Once a command failed (no echo in time, an echo of something else, a refusal), the coder has not
// taken the job: what the spooler offers next is neither sent nor waited for.
TEST(KeyenceEcho, AfterAFailedCommandTheJobsLaterDataFailAtOnce) {
  const struct {
    const char* pszCase;
    std::deque<CFakeSystem::TRead> dqEcho;
  } cases[] = {
      {"silent", {}},
      {"another echo", {{"XY\r"}}},
      {"refused", {{"ER,AB,02\r"}}},
  };
  for (const auto& c : cases) {
    TTestHandler<TKeyenceJobState> test(71, L"COM1:");
    test.pHandler->SetJobOk();
    test.pSystem->m_dqReads = c.dqEcho;
    std::string strData = "AB1\rCD2\r";
    DWORD cbWritten = 0;
    EXPECT_FALSE(test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strData.data()),
                                              static_cast<DWORD>(strData.size()), &cbWritten, 10, 10, nullptr))
        << c.pszCase;
    EXPECT_EQ(0u, test.pHandler->JobOk()) << c.pszCase;
    const DWORD dwFailedAt = test.pSystem->m_dwTick;
    const std::string strSent = test.pSystem->m_strWritten;
    std::string strAgain = "CD2\rEF3\r";
    for (int nOffer = 0; nOffer < 3; ++nOffer) {
      EXPECT_FALSE(test.pHandler->SendToPrinter(reinterpret_cast<LPBYTE>(strAgain.data()),
                                                static_cast<DWORD>(strAgain.size()), &cbWritten, 10, 10, nullptr))
          << c.pszCase;
      EXPECT_EQ(0u, cbWritten) << c.pszCase;
    }
    EXPECT_EQ(dwFailedAt, test.pSystem->m_dwTick) << c.pszCase;
    EXPECT_EQ(strSent, test.pSystem->m_strWritten) << c.pszCase;
  }
}

// A job-time poll reads on past an echo of "EV": the -9 of a status being detected stands until the
// reply comes, and without one the reader's time-out of 20 s leaves -1.
TEST(KeyenceStatus, AnEchoAloneIsNoReplyAndTheTimeOutLeavesMinusOne) {
  TTestHandler<TKeyencePrinterHandlerClass> test(71, L"COM1:");
  test.pSystem->m_dqReads = {{"EV\r"}};
  const DWORD dwStart = test.pSystem->m_dwTick;
  TPrinterStatus status{};
  DWORD dwActivity = ACTIVITY_WRITING, dwDone = 0, dwPoll = 1;
  for (int nStep = 0; dwPoll == 1 && nStep < 100; ++nStep) {
    dwPoll = test.pHandler->RequestStatus(&status, 71, &dwActivity, 0, &dwDone);
    EXPECT_EQ(0u, dwDone);
    if (dwPoll == 1) {
      EXPECT_EQ(-9, status.nStatusCode);
    }
  }
  EXPECT_EQ(0u, dwPoll);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]);
  EXPECT_GE(test.pSystem->m_dwTick - dwStart, 20000u);
  EXPECT_EQ("EV\r", test.pSystem->m_strWritten);
}

class KeyencePrinter : public CPrintJobFixture<CKeyencePrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(71);
  }
};

TEST_F(KeyencePrinter, TheErrorListGivesTheNumbersAndTheWarningText) {
  printer.SetErrors({1, 101});
  const TPrinterStatus status = Block();
  EXPECT_EQ(1, status.nStatusCode);
  EXPECT_EQ(1, status.anNativeCodes[0]);
  EXPECT_EQ(101, status.anNativeCodes[1]);
  const TJobRun run = RunJob(DriverRecords::JobInformationRecord(1, 1, 0) + "AB1\r");
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(), std::find(vecTexts.begin(), vecTexts.end(),
                                      L"Warning - Main Tank Empty Error, Ink Cartridge Empty Warning"));
  printer.SetSilent(true);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
}

// What the coder answers to "EV" against the block and the report: an echo of the request is not
// the answer; the error list behind it is read, and without one the coder was not reached.
TEST_F(KeyencePrinter, OnlyTheErrorListAnswersTheStatusQueryNeverItsEcho) {
  using EAnswer = CKeyencePrinter::EStatusAnswer;
  const struct {
    EAnswer eAnswer;
    std::vector<int> vecErrors;
    LONG nCode;
    const wchar_t* pszOverall;
  } cases[] = {
      {EAnswer::ErrorList, {}, 0, L"ok"},
      {EAnswer::ErrorList, {1, 101}, 1, L"error"},
      {EAnswer::EchoThenErrorList, {}, 0, L"ok"},
      {EAnswer::EchoThenErrorList, {1, 101}, 1, L"error"},
      {EAnswer::EchoOnly, {1, 101}, STATUS_CODE_NO_ANSWER, L"error"},
  };
  for (const auto& c : cases) {
    const std::string strCase = std::to_string(static_cast<int>(c.eAnswer)) + "/" + std::to_string(c.vecErrors.size());
    printer.SetStatusAnswer(c.eAnswer);
    printer.SetErrors(c.vecErrors);
    const TPrinterStatus status = Block();
    EXPECT_EQ(c.nCode, status.nStatusCode) << strCase;
    EXPECT_EQ(c.nCode, status.anNativeCodes[0]) << strCase;
    EXPECT_EQ(c.pszOverall, OverallStatus(spooler, hPort, FULL_STATUS)) << strCase;
  }
}

TEST_F(KeyencePrinter, EachCommandIsEchoedAndTheEndOfTheJobGoesOutAsItIs) {
  const TJobRun run = RunJob("AB1\rCD2\rEF");
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"AB1\r", "CD2\r"}), printer.Commands());
  EXPECT_EQ("AB1\rCD2\rEF", printer.Documents().back().strData);
}

TEST_F(KeyencePrinter, ARefusedCommandFailsTheJobWithTheReason) {
  printer.Refuse("BC", 3);
  const TJobRun run = RunJob("AB1\rBC2\rCD3\r");
  EXPECT_EQ((std::vector<std::string>{"AB1\r", "BC2\r"}), printer.Commands());
  EXPECT_EQ(std::string::npos, printer.Documents().back().strData.find("CD3"));
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(),
            std::find(vecTexts.begin(), vecTexts.end(), L"Label update failed - Status errorPriority error"));
}

// The spooler offers the data of a failed write again: after the refusal nothing more reaches the
// coder in that job, and each offer fails at once with a write fault. The next job starts afresh.
TEST_F(KeyencePrinter, AfterARefusedCommandTheJobsLaterWritesFailAtOnce) {
  printer.Refuse("BC", 3);
  const std::string strJob = "AB1\rBC2\rCD3\r";
  ASSERT_TRUE(StartJob());
  const CSpoolerStandIn::TWriteOutcome refused = spooler.Write(hPort, strJob);
  EXPECT_FALSE(refused.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), refused.dwError);
  const std::string strReceived = printer.Received();
  for (int nOffer = 0; nOffer < 3; ++nOffer) {
    const CSpoolerStandIn::TWriteOutcome again = spooler.Write(hPort, strJob);
    EXPECT_FALSE(again.bResult);
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), again.dwError);
  }
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_EQ(strReceived, printer.Received());
  EXPECT_EQ((std::vector<std::string>{"AB1\r", "BC2\r"}), printer.Commands());
  const TJobRun next = RunJob("AB1\rCD3\r");
  EXPECT_TRUE(next.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"AB1\r", "BC2\r", "AB1\r", "CD3\r"}), printer.Commands());
}

TEST_F(KeyencePrinter, ACommandSplitAcrossSpoolerBlocksArrivesWhole) {
  const TJobRun run = RunJob("ABCDEFG1\rHIJKLMN2\r", 3);
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"ABCDEFG1\r", "HIJKLMN2\r"}), printer.Commands());
  const std::vector<std::string> vecWrites = printer.Writes();
  EXPECT_NE(vecWrites.end(), std::find(vecWrites.begin(), vecWrites.end(), "ABCDEFG1\r"));
  EXPECT_NE(vecWrites.end(), std::find(vecWrites.begin(), vecWrites.end(), "HIJKLMN2\r"));
}

// The coder on a network port, whose empty read waits a whole read time-out.
class KeyenceNetworkPrinter : public KeyencePrinter {
protected:
  void SetUp() override {
    KeyencePrinter::SetUp();
    UseNetworkPort();
  }
};

// "BC0" CR, "BC1" CR, ...
std::string CommandLines(int nLines) {
  std::string strLines;
  for (int i = 0; i < nLines; ++i) strLines += "BC" + std::to_string(i) + "\r";
  return strLines;
}

// The echo's CR ends the wait for it: reading on to an empty read would cost every command a whole
// read time-out (a 20-command job took a minute).
TEST_F(KeyenceNetworkPrinter, EachCommandWaitsOnlyUntilItsEchoHasCome) {
  TJobRun run;
  const TPortCost cost = PortCostOf([&] { run = RunJob(CommandLines(20)); });
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ(20u, printer.Commands().size());
  EXPECT_LT(cost.ullTookMs, 3000u) << "a 20-command job waited a read time-out";
  EXPECT_TRUE(Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

TEST_F(KeyenceNetworkPrinter, ACoderThatEchoesASecondLateStillTakesEachCommand) {
  printer.DelayAnswers(1000);
  const TJobRun run = RunJob(CommandLines(3));
  EXPECT_TRUE(run.outcome.bResult);
  EXPECT_EQ((std::vector<std::string>{"BC0\r", "BC1\r", "BC2\r"}), printer.Commands());
  EXPECT_TRUE(Commanded(run.dwJobId, JOB_CONTROL_SENT_TO_PRINTER));
}

// A refusal is read up to its CR as well, and fails the job as on any port.
TEST_F(KeyenceNetworkPrinter, ARefusalIsReadToItsEndAndFailsTheJob) {
  printer.Refuse("BC", 3);
  const TJobRun run = RunJob("AB1\rBC2\rCD3\r");
  EXPECT_FALSE(run.outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), run.outcome.dwError);
  EXPECT_EQ((std::vector<std::string>{"AB1\r", "BC2\r"}), printer.Commands());
  const auto& vecTexts = spooler.Model().GetJob(PRINTER, run.dwJobId).vecStatusTexts;
  EXPECT_NE(vecTexts.end(),
            std::find(vecTexts.begin(), vecTexts.end(), L"Label update failed - Status errorPriority error"));
}

TEST_F(KeyenceNetworkPrinter, ASilentCoderFailsTheCommandWhenTheEchoWaitEnds) {
  printer.SetSilent(true);
  ASSERT_TRUE(StartJob());
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, CommandLines(2));
  EXPECT_FALSE(outcome.bResult);
  EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_FAULT), outcome.dwError);
  EXPECT_EQ((std::vector<std::string>{"BC0\r"}), printer.Commands());
  EXPECT_TRUE(spooler.EndDoc(hPort));
}

}  // namespace
