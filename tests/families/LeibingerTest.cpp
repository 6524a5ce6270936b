// Leibinger coders: the printer's answers read away at the driver's marker ESC "##" 06, through the
// real DLL on a simulated coder and over a fake seam.

#include "DriverRecords.h"
#include "LeibingerPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/leibinger/TLeibPrinterHandlerClass.h"

#include <string>

namespace {

using namespace DriverRecords;

constexpr DWORD LEIBINGER = 26;
const std::string DRAIN = "\x1b##\x06";
constexpr size_t ANSWER_BYTES = 2;  // ACK CR

class LeibingerPrinter : public CPrintJobFixture<CLeibingerPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(LEIBINGER);
  }
};

// The answers are read away only once job data were sent; the markers never reach the coder.
TEST_F(LeibingerPrinter, AnswersPendingAtTheMarkerAreReadAway) {
  const struct {
    std::string strJob;
    size_t cbUnreadAfter;
  } cases[] = {
      {"CMD1\r", ANSWER_BYTES},
      {"CMD2\r" + DRAIN, ANSWER_BYTES},                 // one read takes the coder's first answer
      {DRAIN + "CMD3\r", 2 * ANSWER_BYTES},             // nothing sent yet: nothing read
      {"CMD4\r" + StatusRequestMarker() + DRAIN + "CMD5\r", 3 * ANSWER_BYTES},
  };
  size_t nReceived = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(RunJob(c.strJob).outcome.bResult) << c.strJob;
    EXPECT_EQ(c.cbUnreadAfter, printer.UnreadReplyBytes()) << c.strJob;
    const std::string strNew = printer.Received().substr(nReceived);
    nReceived = printer.Received().size();
    EXPECT_EQ(std::string::npos, strNew.find('\x1b')) << c.strJob;
  }
  EXPECT_EQ(5, printer.RequestCount("command"));
}

TEST(LeibingerDrain, OneReadThatBringsBytesEndsItAndFiveEndItWithout) {
  const struct {
    std::deque<CFakeSystem::TRead> dqReads;
    size_t nLeft;
  } cases[] = {
      {{}, 0},
      {{{"", ERROR_READ_FAULT}, {"\x06\r"}, {"\x06\r"}}, 1},
      {{{"", 1}, {"", 1}, {"", 1}, {"", 1}, {"", 1}, {"late"}}, 1},
  };
  for (const auto& c : cases) {
    TTestHandler<TLeibPrinterHandlerClass> test(LEIBINGER);
    test.pSystem->m_dqReads = c.dqReads;
    DWORD dwResult = 1;
    EXPECT_EQ(1u, test.pHandler->RequestStatus(nullptr, LEIBINGER, nullptr, 6, &dwResult));
    EXPECT_EQ(c.nLeft, test.pSystem->m_dqReads.size());
  }
  TTestHandler<TLeibPrinterHandlerClass> test(LEIBINGER);
  test.pSystem->m_dqReads = {{"x"}};
  DWORD dwResult = 1;
  for (BYTE nMode : {3, 4}) EXPECT_EQ(0u, test.pHandler->RequestStatus(nullptr, LEIBINGER, nullptr, nMode, &dwResult));
  EXPECT_EQ(1u, test.pHandler->RequestStatus(nullptr, LEIBINGER, nullptr, 1, &dwResult));
  EXPECT_EQ(1u, test.pSystem->m_dqReads.size());  // nothing read outside the drain
}

}  // namespace
