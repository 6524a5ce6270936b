// Hitachi coders through the real DLL on a simulated coder: the Modbus/TCP register poll and the
// check of the coder's answer behind each command of a job, on both protocols; the check's reads
// over a fake clock.

#include "FamilyTestHelpers.h"
#include "HitachiPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/hitachi/THitachiPrinterHandlerClass.h"

#include <mutex>
#include <numeric>
#include <string>

namespace {

constexpr DWORD HITACHI = 31;
constexpr DWORD HITMOD = 44;
const std::string CHECK = "\x1b##\x06";
const std::string STATUS_REQUEST = {0, 0, 0, 0, 0, 6, 1, 4, 0, 0x50, 0, 0x0D};

// The check behind a command runs when the job's next bytes are offered: the jobs go on behind their
// last marker.
class HitachiPrinter : public CPrintJobFixture<CHitachiPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(HITMOD);
  }
  // A job offered until a write fails or all is taken: whether it all went, and the last error.
  std::pair<BOOL, DWORD> Job(const std::string& strData) {
    const CSpoolerStandIn::TWriteOutcome outcome = RunJob(strData).outcome;
    return {outcome.bResult, outcome.dwError};
  }
};

TEST_F(HitachiPrinter, TheRegisterPollFillsStatusNumbersTenToTwelveAndTheLevels) {
  for (size_t i = 0; i < CHitachiPrinter::STATUS_REGISTERS; ++i)
    printer.SetStatusRegister(i, static_cast<WORD>(100 + i));
  printer.SetStatusRegister(5, 0x0102);
  const TPrinterStatus status = Block();
  EXPECT_EQ(STATUS_REQUEST, printer.Received());
  EXPECT_EQ(0, status.nStatusCode);
  EXPECT_EQ(0, status.anNativeCodes[0]);
  EXPECT_EQ(100, status.anNativeCodes[9]);
  EXPECT_EQ(101, status.anNativeCodes[10]);
  EXPECT_EQ(103, status.anNativeCodes[11]);
  EXPECT_EQ(258, status.awLevels[0]);
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(105 + i, status.awLevels[i]) << i;
}

// A silent coder on Modbus/TCP was not reached; the serial protocol has no status query: nothing is
// sent and the block stays as it was given, 0.
TEST_F(HitachiPrinter, ASilentCoderIsNotReachedAndTheSerialProtocolIsNotAsked) {
  printer.SetSilent(true);
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode);
  printer.SetSilent(false);
  UseLanguage(HITACHI);
  const size_t cbBefore = printer.Received().size();
  EXPECT_EQ(0, Block().nStatusCode);
  EXPECT_EQ(cbBefore, printer.Received().size());
}

// A coder whose register reply has one byte of its header changed: the reply of another transaction,
// protocol or unit, or of another length, which the poll must not take for its own.
class CMisaddressingHitachiPrinter : public CHitachiPrinter {
public:
  void ChangeReplyByte(size_t nAt, char chValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nAt = nAt;
    m_chValue = chValue;
  }

protected:
  std::string Answer(std::string_view request, const std::string& strKind) override {
    std::string strReply = CHitachiPrinter::Answer(request, strKind);
    if (m_nAt < strReply.size()) strReply[m_nAt] = m_chValue;
    return strReply;
  }

private:
  size_t m_nAt = std::string::npos;
  char m_chValue = 0;
};

class HitachiModbusReply : public CPrintJobFixture<CMisaddressingHitachiPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(HITMOD);
  }
};

TEST_F(HitachiModbusReply, AReplyWhoseHeaderIsNotTheRequestsIsNoStatus) {
  const struct {
    size_t nAt;
    char chValue;
    const char* pszWhat;
  } cases[] = {{1, '\x07', "another transaction"}, {3, '\x01', "another protocol"}, {5, '\x1C', "another length"},
               {6, '\x02', "another unit"}};
  for (const auto& c : cases) {
    printer.ChangeReplyByte(c.nAt, c.chValue);
    EXPECT_EQ(STATUS_CODE_NO_ANSWER, Block().nStatusCode) << c.pszWhat;
    EXPECT_EQ(L"error", OverallStatus(spooler, hPort, FULL_STATUS)) << c.pszWhat;
  }
  printer.ChangeReplyByte(std::string::npos, 0);
  EXPECT_EQ(0, Block().nStatusCode);
}

TEST_F(HitachiPrinter, AWriteThatTheCoderAcknowledgesGoesOnAnExceptionAbortsTheJob) {
  const std::string strGood = CHitachiPrinter::WriteSingleRegister(1, 3, 0x0102) + CHECK +
                              CHitachiPrinter::WriteMultipleRegisters(2, 10, {1, 2, 3}) + CHECK;
  for (bool bSplit : {false, true}) {
    printer.SetSplitAnswers(bSplit);
    EXPECT_EQ(TRUE, Job(strGood).first) << bSplit;
  }
  const std::string strUnserved = CHitachiPrinter::WriteSingleRegister(3, 500, 1);
  EXPECT_EQ(std::make_pair(FALSE, static_cast<DWORD>(ERROR_WRITE_FAULT)), Job(strUnserved + CHECK + "NEVER"));
  EXPECT_EQ(std::string::npos, printer.Received().find("NEVER"));
}

TEST_F(HitachiPrinter, OnTheSerialProtocolAckGoesOnAndNakAborts) {
  UseLanguage(HITACHI);
  printer.SetSerial(true);
  EXPECT_EQ(TRUE, Job("\x02" "CMD1\x03" + CHECK + "\x02" "CMD2\x03" + CHECK).first);
  printer.SetSerialAnswer(0x15);
  EXPECT_EQ(std::make_pair(FALSE, static_cast<DWORD>(ERROR_WRITE_FAULT)),
            Job("\x02" "CMD3\x03" + CHECK + "\x02" "CMD4\x03"));
  EXPECT_EQ(std::string::npos, printer.Received().find("CMD4"));
}

TEST(HitachiRegisters, OnlyTheReplyToTheRegisterRequestIsCopied) {
  std::string strReply = {0, 0, 0, 0, 0, 29, 1, 4, 26};
  for (int i = 0; i < 13; ++i) strReply += std::string{0, static_cast<char>(i + 1)};
  TPrinterStatus status{};
  EXPECT_TRUE(THitachiPrinterHandlerClass::CopyRegisters(strReply, &status));
  EXPECT_EQ(13, status.awLevels[7]);
  std::string strException = strReply;
  strException[7] = '\x84';
  // Bytes enough, but no reply to the request; a reply cut short.
  for (const std::string& strOther : {std::string(35, 'A'), strException, strReply.substr(0, 34)}) {
    TPrinterStatus other{};
    other.awLevels[0] = 77;
    EXPECT_FALSE(THitachiPrinterHandlerClass::CopyRegisters(strOther, &other));
    EXPECT_EQ(77, other.awLevels[0]);
  }
}

class HitachiCheck : public ::testing::Test {
protected:
  DWORD Check(DWORD dwId, std::deque<CFakeSystem::TRead> dqReads, BYTE nMode = 6) {
    TTestHandler<THitachiPrinterHandlerClass> test(dwId);
    test.pHandler->SetId(dwId);
    test.pSystem->m_dqReads = std::move(dqReads);
    DWORD dwActivity = ACTIVITY_WRITING, dwResult = 1;
    EXPECT_EQ(1u, test.pHandler->RequestStatus(nullptr, dwId, &dwActivity, nMode, &dwResult));
    EXPECT_EQ(1u, dwResult);
    m_vecSleeps = test.pSystem->m_vecSleeps;
    m_nLeft = test.pSystem->m_dqReads.size();
    return dwActivity;
  }
  std::vector<DWORD> m_vecSleeps;
  size_t m_nLeft = 0;
};

TEST_F(HitachiCheck, TheAnswerIsGatheredOverReadsWithGrowingPauses) {
  const std::string strAck = CHitachiPrinter::WriteSingleRegister(1, 3, 7);
  EXPECT_EQ(ACTIVITY_WRITING, Check(HITMOD, {{strAck.substr(0, 4)}, {""}, {strAck.substr(4)}, {"rest"}}));
  EXPECT_EQ((std::vector<DWORD>{10, 40}), m_vecSleeps);
  EXPECT_EQ(1u, m_nLeft);
  EXPECT_EQ(ACTIVITY_WRITING, Check(HITACHI, {{""}, {"\x06"}}));
}

TEST_F(HitachiCheck, AMissingShortOrNegativeAnswerAbortsTheJob) {
  const std::string strAck = CHitachiPrinter::WriteSingleRegister(1, 3, 7);
  std::string strHuge = strAck;
  strHuge[4] = 0x04;  // a length beyond the reader's buffer
  const struct {
    DWORD dwId;
    std::deque<CFakeSystem::TRead> dqReads;
  } cases[] = {
      {HITMOD, {}},
      {HITMOD, {{strAck.substr(0, 11)}}},
      {HITMOD, {{std::string{0, 3, 0, 0, 0, 3, 1, static_cast<char>(0x86), 2}}}},
      {HITMOD, {{strHuge}}},
      {HITACHI, {{"\x15"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ACTIVITY_PRINTER_ERROR, Check(c.dwId, c.dqReads)) << c.dwId;
}

// Without an answer the check reads at most twenty times within five seconds.
TEST_F(HitachiCheck, TheWaitForAnAnswerEndsWithinFiveSeconds) {
  EXPECT_EQ(ACTIVITY_PRINTER_ERROR, Check(HITACHI, {}));
  ASSERT_FALSE(m_vecSleeps.empty());
  EXPECT_EQ(10u, m_vecSleeps[0]);
  EXPECT_LE(m_vecSleeps.size(), 19u);
  const DWORD dwSlept = std::accumulate(m_vecSleeps.begin(), m_vecSleeps.end(), DWORD{0});
  EXPECT_GE(dwSlept, THitachiPrinterHandlerClass::CHECK_MS);
  EXPECT_EQ(ACTIVITY_WRITING, Check(HITACHI, {}, 1));  // only the marker's mode reads
  EXPECT_TRUE(m_vecSleeps.empty());
}

}  // namespace
