// Port reader framing, writer and communicator over a fake port whose clock is the test's.

#include "PortCommunicator.h"

#include "FakeSystem.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const HANDLE PORT = reinterpret_cast<HANDLE>(0x10);

std::string Frame(CPortCommunicator& communicator) { return communicator.GetResponse(true); }

struct TFramingCase {
  const char* pszCase;
  std::function<void(CPortReader&)> arm;
  std::vector<std::string> vecChunks;  // one read each
  bool bComplete;
  std::string strFrame;  // when complete
};

// Each case name starts with the framing mode it expects, whether SetResponseMarkers sets it or
// SetResponsePattern leaves it in place; the second half of the name says what the case shows.
TEST(PortReader, FramingModes) {
  const BYTE abStx[] = {0x02}, abEtx[] = {0x03}, abCrLf[] = {'\r', '\n'}, abLt[] = {'<'}, abGt[] = {'>'};
  const BYTE abPre[] = {0x01}, abSuf[] = {'\r', '\n'}, abHead[] = {0xAA};
  // The lambda copies the marker pointers, not the bytes, so the arrays must stay alive until
  // every case has run; they are locals of this test, so they do.
  auto Markers = [](const BYTE* pStart, int s, const BYTE* pEnd, int e, int nMode) {
    return [=](CPortReader& reader) { reader.SetResponseMarkers(pStart, s, pEnd, e, nMode); };
  };
  auto LengthField = [&](int nMode, int nOffset, int nSize, int nHeader) {
    return [=](CPortReader& reader) {
      reader.SetResponseMarkers(abHead, 1, nullptr, 0, nMode);
      reader.m_dwLengthOffset = nOffset;
      reader.m_dwLengthSize = nSize;
      reader.m_dwHeaderLength = nHeader;
    };
  };
  // An nMode of 0 keeps whatever mode SetResponsePattern chose; a non-zero value overrides it, as
  // case 8 does.
  auto Pattern = [&](int nTotal, int nMode) {
    return [=](CPortReader& reader) {
      reader.SetResponsePattern(abPre, 1, abSuf, 2, nTotal);
      if (nMode) reader.m_nMode = nMode;
    };
  };
  // With 'x>a<y', modes 2 and 4 both start the frame at '>', whichever marker comes first. In mode
  // 7 a total of 6 matches '\x01ABC?\n' even though '?' stands where '\r' should be. The mode 11
  // case decodes 00 00 00 01 big-endian to 1, so a header of 5 plus 1 byte gives the 6-byte frame.
  // Mode 17 stays in progress rather than failing.
  const TFramingCase cases[] = {
      {"0: byte count", Markers(nullptr, 2, nullptr, 0, 0), {"A", "BC"}, true, "ABC"},
      {"0: too few", Markers(nullptr, 4, nullptr, 0, 0), {"ABC"}, false, ""},
      {"1: terminator", Markers(abCrLf, 2, nullptr, 0, 1), {"AB\r\nCD\r\n"}, true, "AB\r\nCD\r\n"},
      {"1: split terminator", Markers(abCrLf, 2, nullptr, 0, 1), {"AB\r", "\n"}, true, "AB\r\n"},
      {"2: start to rest", Markers(abLt, 1, abGt, 1, 2), {"x<a>y"}, true, "<a>y"},
      {"2: start behind end", Markers(abLt, 1, abGt, 1, 2), {"x>a<y"}, true, ">a<y"},
      {"3: start before end", Markers(abLt, 1, abGt, 1, 3), {"<a>y<"}, true, "<a>y<"},
      {"3: no start before end", Markers(abLt, 1, abGt, 1, 3), {">a<"}, false, ""},
      {"4: start to end", Markers(abLt, 1, abGt, 1, 4), {"x<a>y"}, true, "<a>"},
      {"4: start behind end", Markers(abLt, 1, abGt, 1, 4), {"x>a<y"}, true, ">a<"},
      {"5: STX a ETX", Markers(abStx, 1, abEtx, 1, 5), {"x\x02" "a\x03y"}, true, "\x02" "a\x03"},
      {"5: no ETX", Markers(abStx, 1, abEtx, 1, 5), {"x\x02" "a"}, false, ""},
      {"6: either marker", Markers(abLt, 1, abGt, 1, 6), {"abc>"}, true, "abc>"},
      {"7: pattern, suffix's first byte not compared", Pattern(6, 0), {"\x01" "ABC?\n"}, true, "\x01" "ABC?\n"},
      {"7: pattern, last byte wrong", Pattern(6, 0), {"\x01" "ABC\r?"}, false, ""},
      {"8: the window itself", Pattern(6, 8), {"zz\x01" "ABC\r\nQ"}, true, "\x01" "ABC\r\n"},
      {"9: prefix and suffix", [&](CPortReader& r) { r.SetResponsePattern(abLt, 1, abGt, 1, 0); }, {"xx<ab>yy"}, true,
       "<ab>"},
      {"10: length field", LengthField(10, 1, 2, 3), {"\xAA\x02", std::string("\x00PQ", 3)}, true,
       std::string("\xAA\x02\x00P", 4)},
      {"10: payload missing", LengthField(10, 1, 2, 3), {std::string("\xAA\x05\x00PQ", 5)}, false, ""},
      {"10: length field not there yet", LengthField(10, 1, 2, 0), {std::string("\xAA\x00", 2)}, false, ""},
      {"11: big-endian length", LengthField(11, 1, 4, 5), {std::string("\xAA\x00\x00\x00\x01Z", 6)}, true,
       std::string("\xAA\x00\x00\x00\x01Z", 6)},
      {"13: anything", Markers(nullptr, 0, nullptr, 0, 13), {"?"}, true, ""},
      {"14: start anywhere", Markers(abLt, 1, nullptr, 0, 14), {"ab<c"}, true, ""},
      {"17: no such mode", Markers(abLt, 1, nullptr, 0, 17), {"<<<"}, false, ""},
  };
  // Each case gets a new fake system and communicator, so reads left queued or bytes written by
  // one case cannot leak into the next.
  for (const TFramingCase& c : cases) {
    CFakeSystem system;
    CPortCommunicator communicator(&system, PORT, nullptr);
    // SendRead needs a writer that has been initialised; the writer test shows that sending
    // without Init throws.
    communicator.Writer().Init("Q", 1);
    c.arm(communicator.Reader());
    for (const std::string& strChunk : c.vecChunks) system.m_dqReads.push_back({strChunk});
    // A single SendRead drains every queued chunk it needs: 'A' then 'BC' completes the byte-count
    // case in one call.
    DWORD dwResult = communicator.SendRead();
    EXPECT_EQ(c.bComplete ? COMM_COMPLETE : COMM_IN_PROGRESS, dwResult) << c.pszCase;
    // Modes 13 and 14 complete with no expected frame, so their bytes go unchecked.
    if (c.bComplete && !c.strFrame.empty()) {
      EXPECT_EQ(c.strFrame, Frame(communicator)) << c.pszCase;
    }
    // The query goes out exactly once, whether or not the reply completed.
    EXPECT_EQ("Q", system.m_strWritten) << c.pszCase;
  }
}

// The first read alone leaves the exchange in progress. The next SendRead carries on the same
// exchange and completes on the second read.
TEST(PortReader, AckNakReplies) {
  const BYTE abAck[] = {'A', 'C', 'K'}, abNak[] = {'N', 'A', 'K'};
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  communicator.Writer().Init("Q", 1);
  communicator.SetAckNakResponse(abAck, abNak);
  system.m_dqReads.push_back({"\x1b\x06"});
  EXPECT_EQ(COMM_IN_PROGRESS, communicator.SendRead());
  system.m_dqReads.push_back({"x\x1b\x15" "errNAK"});
  EXPECT_EQ(COMM_COMPLETE, communicator.SendRead());
}

TEST(PortReader, ASilentPrinterTimesOutAfterTwentySeconds) {
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  const BYTE abCrLf[] = {'\r', '\n'};
  communicator.Writer().Init("^cp\r\n", 5);
  communicator.Reader().SetResponseMarkers(abCrLf, 2, nullptr, 0, 1);
  // Only the fake clock moves, so the time-out is measured in fake ticks and the test runs at
  // once.
  const DWORD dwStart = system.m_dwTick;
  int nCalls = 0;
  DWORD dwResult;
  while ((dwResult = communicator.SendRead()) == COMM_IN_PROGRESS) ++nCalls;
  EXPECT_EQ(COMM_READ_FAILED, dwResult);
  EXPECT_EQ(READ_ERROR_TIMEOUT, communicator.Reader().GetError());
  EXPECT_GE(system.m_dwTick - dwStart, 20000u);
  EXPECT_LT(system.m_dwTick - dwStart, 20600u);
  // 40 passes of 500 ms make the 20000 ms; the first 39 return in progress and the 40th fails.
  EXPECT_EQ(39, nCalls);  // 500 ms a pass
  EXPECT_EQ("^cp\r\n", system.m_strWritten);  // written once
}

TEST(PortReader, ReadErrors) {
  const BYTE abCrLf[] = {'\r', '\n'};
  // 183 is passed over (and its bytes not counted); any other error ends the exchange.
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  communicator.Writer().Init("Q", 1);
  communicator.Reader().SetResponseMarkers(abCrLf, 2, nullptr, 0, 1);
  // The empty read with its error sits between 'A' and 'B\r\n', and the frame still joins up as
  // 'AB\r\n'.
  system.m_dqReads = {{"A"}, {"", ERROR_ALREADY_EXISTS}, {"B\r\n"}};
  EXPECT_EQ(COMM_COMPLETE, communicator.SendRead());
  EXPECT_EQ("AB\r\n", Frame(communicator));

  // Init is accepted again after an exchange has completed; only an Init while the previous one is
  // still pending throws, as at the end of the writer test.
  communicator.Writer().Init("Q", 1);
  communicator.Reader().SetResponseMarkers(abCrLf, 2, nullptr, 0, 1);
  // Here the error ends the exchange while 'A' is buffered and no terminator has arrived.
  system.m_dqReads = {{"A"}, {"", ERROR_GEN_FAILURE}};
  EXPECT_EQ(COMM_READ_FAILED, communicator.SendRead());
  EXPECT_EQ(READ_ERROR_FAILED, communicator.Reader().GetError());
}

TEST(PortWriter, AFailedWriteEndsTheExchangeWith29AndMisuseThrows) {
  CFakeSystem system;
  system.m_bWriteFails = true;
  CPortCommunicator communicator(&system, PORT, nullptr);
  communicator.Writer().Init("Q", 1);
  // A failed write ends the exchange at once with a send failure, and no read is attempted.
  EXPECT_EQ(COMM_SEND_FAILED, communicator.SendRead());
  EXPECT_EQ(29u, GetLastError());
  // After the failure the writer is no longer pending, so SendToPort has nothing to send until the
  // next Init.
  EXPECT_FALSE(communicator.Writer().IsPending());
  EXPECT_ANY_THROW(communicator.Writer().SendToPort());  // "Port not initialized"
  communicator.Writer().Init("Q", 1);
  EXPECT_ANY_THROW(communicator.Writer().Init("Q", 1));  // "Port already initialized"
}

TEST(PortCommunicator, TheReplyOutlivesTheExchangeAndABigReplyGrowsTheBuffer) {
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  const BYTE abEnd[] = {'!'};
  const std::string strLong = std::string(5000, 'x') + "!";
  communicator.Writer().Init("Q", 1);
  communicator.Reader().SetResponseMarkers(abEnd, 1, nullptr, 0, 1);
  system.m_dqReads.push_back({strLong});
  EXPECT_EQ(COMM_COMPLETE, communicator.SendRead());
  // After completion the reader is disarmed, yet the 5001-byte reply stays readable through both
  // flag values of GetResponse.
  EXPECT_FALSE(communicator.Reader().IsArmed());
  EXPECT_EQ(strLong, communicator.GetResponse(false));
  EXPECT_EQ(strLong, Frame(communicator));
}

// A printer that floods the port: the reply never completes and the buffer stops at its limit,
// where the exchange fails instead of taking the machine's memory.
TEST(PortReader, AFloodFailsTheExchangeAtTheBufferLimit) {
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  const BYTE abEnd[] = {'!'};
  communicator.Writer().Init("Q", 1);
  communicator.Reader().SetResponseMarkers(abEnd, 1, nullptr, 0, 1);
  // Four chunks of a quarter of the limit fill the buffer exactly; the fifth is left in the queue,
  // which the last check relies on.
  for (int i = 0; i < 5; ++i) system.m_dqReads.push_back({std::string(READ_BUFFER_LIMIT / 4, 'x')});
  DWORD dwResult;
  int nCalls = 0;
  while ((dwResult = communicator.SendRead()) == COMM_IN_PROGRESS) ASSERT_LT(++nCalls, 100);
  EXPECT_EQ(COMM_READ_FAILED, dwResult);
  EXPECT_EQ(READ_ERROR_FAILED, communicator.Reader().GetError());
  EXPECT_EQ(READ_BUFFER_LIMIT, communicator.Reader().GetResponseLength());
  EXPECT_FALSE(system.m_dqReads.empty());  // the rest of the flood was never taken
}

// A length field of 2^64 - 1 is not a frame that has arrived, however the sum is taken.
TEST(PortReader, AHugeLengthFieldNeverCompletesAFrame) {
  CFakeSystem system;
  CPortCommunicator communicator(&system, PORT, nullptr);
  const BYTE abHead[] = {0xAA};
  communicator.Writer().Init("Q", 1);
  CPortReader& reader = communicator.Reader();
  // An 8-byte length of all 0xFF plus a 9-byte header cannot fit in 64 bits, so a wrapped sum must
  // not let the 7 payload bytes count as a whole frame.
  reader.SetResponseMarkers(abHead, 1, nullptr, 0, FRAME_LENGTH_FIELD);
  reader.m_dwLengthOffset = 1;
  reader.m_dwLengthSize = 8;
  reader.m_dwHeaderLength = 9;
  // A 1000 ms time-out keeps the unguarded loop below short; the loop ends only through that
  // time-out.
  reader.m_nTimeout = 1000;
  system.m_dqReads.push_back({"\xAA" + std::string(8, '\xFF') + "payload"});
  DWORD dwResult;
  while ((dwResult = communicator.SendRead()) == COMM_IN_PROGRESS) {
  }
  EXPECT_EQ(COMM_READ_FAILED, dwResult);
  EXPECT_EQ(READ_ERROR_TIMEOUT, reader.GetError());
}

}  // namespace
