// The simulated printer's port as a network port: a read waits for the printer's answer up to the
// read time-out the monitor set, and no longer than the answer takes to come. A printer switched
// off loses what it was sent.

#include "PrinterConversation.h"
#include "SimulatedPrinter.h"

#include <thread>

namespace {

constexpr DWORD READ_TIMEOUT_MS = 1000;

class NetworkPort : public CPrinterConversation<CSimulatedPrinter> {
protected:
  void SetUp() override {
    CPrinterConversation::SetUp();
    printer.WaitLikeANetworkPort(READ_TIMEOUT_MS * 10);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = READ_TIMEOUT_MS;  // the monitor's, not the default
    ASSERT_TRUE(printer.SetPortTimeOuts(Port(), timeouts));
  }
  // One read: what it brought and how long it took.
  std::pair<std::string, ULONGLONG> TimedRead() {
    BYTE abBuffer[256];
    DWORD cbRead = 0;
    const ULONGLONG ullStart = GetTickCount64();
    EXPECT_TRUE(printer.ReadPort(Port(), abBuffer, sizeof(abBuffer), &cbRead));
    return {std::string(reinterpret_cast<const char*>(abBuffer), cbRead), GetTickCount64() - ullStart};
  }
};

TEST_F(NetworkPort, AnEmptyReadWaitsTheReadTimeOutTheMonitorSet) {
  const auto [strRead, ullTook] = TimedRead();
  EXPECT_EQ("", strRead);
  EXPECT_GE(ullTook, READ_TIMEOUT_MS - 20);  // the tick's granularity
  EXPECT_LT(ullTook, READ_TIMEOUT_MS * 10);
}

TEST_F(NetworkPort, AReadReturnsAsSoonAsTheAnswerIsThere) {
  printer.Answer("ping", CSimulatedPrinter::Whole("pong"));
  Write("ping");
  auto [strRead, ullTook] = TimedRead();
  EXPECT_EQ("pong", strRead);
  EXPECT_LT(ullTook, READ_TIMEOUT_MS / 2);

  printer.Answer("late", CSimulatedPrinter::Whole("answer", READ_TIMEOUT_MS / 4));
  Write("late");
  std::tie(strRead, ullTook) = TimedRead();
  EXPECT_EQ("answer", strRead);
  EXPECT_GE(ullTook, READ_TIMEOUT_MS / 4 - 20);
  EXPECT_LT(ullTook, READ_TIMEOUT_MS);

  // An answer that comes while the read waits ends the wait too.
  std::thread printerThread([this] {
    Sleep(READ_TIMEOUT_MS / 4);
    printer.QueueReply(CSimulatedPrinter::Whole("unasked"));
  });
  std::tie(strRead, ullTook) = TimedRead();
  printerThread.join();
  EXPECT_EQ("unasked", strRead);
  EXPECT_LT(ullTook, READ_TIMEOUT_MS);
  EXPECT_EQ(3, printer.ReadCount());
}

using SwitchedOffPrinter = CPrinterConversation<CSimulatedPrinter>;

TEST_F(SwitchedOffPrinter, TakesWritesAndNeverAnswersThemEvenWhenSwitchedOnAgain) {
  printer.Answer("ping", CSimulatedPrinter::Whole("pong"));
  printer.SwitchOff(true);
  Write("ping");
  EXPECT_EQ(TReplies{}, Replies());
  printer.SwitchOff(false);
  EXPECT_EQ(TReplies{}, Replies());
  Write("ping");
  EXPECT_EQ(TReplies{"pong"}, Replies());
  EXPECT_EQ("pingping", printer.Received());
}

}  // namespace
