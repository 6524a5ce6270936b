// The Linx family at unit level: request frames and the reply framer, the status chains and what
// the replies add, the status block, the job-stream command lengths and the message name rule.

#include "framed/linx/CLinxCommandSenders.h"
#include "framed/linx/CLinxPortReader.h"
#include "framed/linx/TLinxPrinterHandlerClass.h"
#include "framed/linx/TParseHandlerLinx.h"

#include "Exception.h"
#include "StatusTexts.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace std::string_literals;

// Packs the value little-endian, low byte first, as the coder's 32-bit fields are laid out; 3510
// (0x0DB6) becomes B6 0D 00 00.
std::string U32(DWORD dwValue) {
  return {static_cast<char>(dwValue), static_cast<char>(dwValue >> 8), static_cast<char>(dwValue >> 16),
          static_cast<char>(dwValue >> 24)};
}

// A reply frame of the coder; the checksum is not looked at, so it is left 0.
std::string Reply(BYTE byCommand, const std::string& strData, BYTE byP = 0, BYTE byC = 0, char chAck = '\x06') {
  // Layout: ESC, the ACK or NAK byte, P-status, C-status, the echoed command byte, the data, then
  // ESC ETX and a zero checksum byte, which the reader never checks.
  return "\x1B"s + chAck + static_cast<char>(byP) + static_cast<char>(byC) + static_cast<char>(byCommand) + strData +
         "\x1B\x03\x00"s;
}
// The status reply's data is the jet-state byte, the print-state byte and the 32-bit mask; the
// test tables show that mask bit 31 makes the poll go on to the extra status.
std::string StatusReply(BYTE byJet, BYTE byPrint, DWORD dwMask, BYTE byP = 0, BYTE byC = 0) {
  return Reply(0x14, std::string{static_cast<char>(byJet), static_cast<char>(byPrint)} + U32(dwMask), byP, byC);
}
// Pads to exactly 16 bytes with NULs, so callers pass at most 16 characters; the full-status test
// shows the padding reaching the report unchanged.
std::string Name(const std::string& strName) { return strName + std::string(16 - strName.size(), '\0'); }

// The poll's outputs. context points into this same object, so a TPoll is never copied or moved
// and Poll hands it out through a unique_ptr.
struct TPoll {
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // Declared after the fields it points at, so each pointer refers to a member that is already
  // constructed.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  std::string strAsked;  // the command byte of every request, in order
  std::string strWritten;

  std::wstring Text(EStatusID eID) const {
    for (const TStatusEntry& entry : result.m_vecStatus)
      if (entry.m_eID == eID) return entry.m_strHardwareDescription;
    return L"<none>";
  }
  std::wstring Value(EParameterID eParameter) const { return result.GetValue(eParameter).m_value.ToString(); }
};

// A Linx coder on a fake port: each request frame written gets the reply set for its command, or
// none; the replies are queued while the reader pauses.
struct TLinxCoder {
  // Handler under test, built for language 50; its fake system records what is written
  // (m_strWritten) and serves queued reads (m_dqReads).
  TTestHandler<TLinxPrinterHandlerClass> test{50};
  // Command byte to the whole reply frame. A command with no key gets no read queued, so the
  // handler sees no answer.
  std::map<BYTE, std::string> mapReplies;
  // Offset in the written bytes just past the last answered request frame; it only moves forward
  // within one poll.
  size_t nAnswered = 0;
  std::string strAsked;

  TLinxCoder() {
    // Jet state 0, print state 2 and an empty mask, which the state table below reads as online
    // with no further status to fetch.
    mapReplies[0x14] = StatusReply(0, 2, 0);
    mapReplies[0x81] = Reply(0x81, U32(0) + U32(0));
    mapReplies[0xAE] = Reply(0xAE, U32(0) + U32(0));
    mapReplies[0x33] = Reply(0x33, std::string(22, 'h') + Name("5.3.12"));
    mapReplies[0x1F] = Reply(0x1F, Name("CARTON01"));
    mapReplies[0x8D] = Reply(0x8D, U32(3510));
    // Product count at offset 0, jet run time in seconds at 32 (3600 * 1520 gives 1520 hours), ink
    // and solvent seconds at 48 and 52: 7200 is 2 hours, 5400 is 1.5.
    mapReplies[0x9B] = Reply(0x9B, U32(120455) + std::string(28, '\0') + U32(3600 * 1520) + std::string(12, '\0') +
                                       U32(7200) + U32(5400));
    // The handler pauses between writing a request and reading its reply; answering at each pause
    // means every reply is queued before the handler reads for it.
    test.pSystem->m_onSleep = [this] { AnswerRequests(); };
  }
  // The hook captures this, so it is cleared before the coder's members go away.
  ~TLinxCoder() { test.pSystem->m_onSleep = nullptr; }

  void AnswerRequests() {
    const std::string& strWritten = test.pSystem->m_strWritten;
    size_t nEnd;
    // A frame counts only once its checksum byte follows ESC ETX (nEnd + 2 < size). For 1B 02 14
    // 1B 03 E7, nEnd is 3, the command is read at offset 2 (0x14), and nAnswered becomes 6.
    while ((nEnd = strWritten.find("\x1B\x03", nAnswered)) != std::string::npos && nEnd + 2 < strWritten.size()) {
      const BYTE byCommand = static_cast<BYTE>(strWritten.at(nAnswered + 2));
      strAsked += static_cast<char>(byCommand);
      nAnswered = nEnd + 3;
      auto reply = mapReplies.find(byCommand);
      if (reply != mapReplies.end()) test.pSystem->m_dqReads.push_back({reply->second});
    }
  }

  // Clears the written bytes, the offset and the asked list first, so strAsked and strWritten hold
  // this poll's requests only. The tests show that "status3" asks the full chain and that a quick
  // request asks only the status.
  std::unique_ptr<TPoll> Poll(const wchar_t* pszType = L"", BYTE bQuick = 0) {
    auto pPoll = std::make_unique<TPoll>();
    test.pSystem->m_strWritten.clear();
    nAnswered = 0;
    strAsked.clear();
    TStatusRequest request;
    request.m_dwBiDirType = 50;
    request.m_strResponseType = pszType;
    request.m_bQuick = bQuick;
    test.pHandler->GetStatusFromPrinter(request, pPoll->context, 5);
    pPoll->strAsked = strAsked;
    pPoll->strWritten = test.pSystem->m_strWritten;
    return pPoll;
  }
};

// The checksum is the two's complement of STX, command and ETX without the ESC bytes: 02 + 14 + 03
// = 0x19, and 0x100 - 0x19 = 0xE7.
TEST(LinxFrames, RequestsCarryTheTwosComplementOfTheirSum) {
  EXPECT_EQ("\x1B\x02\x14\x1B\x03\xE7"s, BuildLinxFrame(0x14));
  // 02 + 81 + 03 = 0x86, giving 0x7A.
  EXPECT_EQ("\x1B\x02\x81\x1B\x03\x7A"s, BuildLinxFrame(0x81));
  EXPECT_EQ("\x1B\x02\xAE\x1B\x03\x4D"s, BuildLinxFrame(0xAE));
  // Zero data does not change the checksum.
  EXPECT_EQ("\x1B\x02\x8D"s + std::string(16, '\0') + "\x1B\x03\x6E"s, BuildLinxFrame(0x8D, std::string(16, '\0')));

  // A full poll asks the seven queries with exactly these frames.
  TLinxCoder coder;
  // Mask bit 31 leads to the extra status and bit 31 of its second word leads to the enhanced
  // status, so all seven queries are asked.
  coder.mapReplies[0x14] = StatusReply(0, 2, 0x80000000);
  coder.mapReplies[0x81] = Reply(0x81, U32(0) + U32(0x80000000));
  auto pPoll = coder.Poll(L"status3");
  // Status, extra and enhanced come first, then the four full-report queries in a fixed order.
  EXPECT_EQ("\x1B\x02\x14\x1B\x03\xE7"
            "\x1B\x02\x81\x1B\x03\x7A"
            "\x1B\x02\xAE\x1B\x03\x4D"
            "\x1B\x02\x33\x1B\x03\xC8"
            "\x1B\x02\x1F\x1B\x03\xDC"
            "\x1B\x02\x8D"s + std::string(16, '\0') + "\x1B\x03\x6E"
            "\x1B\x02\x9B\x1B\x03\x60"s,
            pPoll->strWritten);
}

// The reader starts a frame at ESC followed by ACK or NAK and ends it one past the ETX of ESC ETX,
// so the checksum need not have arrived: for 1B 06 00 00 14 1B 03 the end is 7.
TEST(LinxFrames, TheReaderFindsAckOrNakUpToEscEtx) {
  const struct {
    const char* pszName;
    std::string strData;
    int nExpectedState;
    bool bComplete;
    int nStart, nEnd;
  } cases[] = {
      {"ack with checksum", "\x1B\x06\x00\x00\x14\x1B\x03\xE7"s, 1, true, 0, 7},
      {"without its checksum yet", "\x1B\x06\x00\x00\x14\x1B\x03"s, 1, true, 0, 7},
      {"nak behind noise", "zz\x1B\x15\x07\x00\x14\x1B\x03"s, 1, true, 2, 9},
      {"no end yet", "\x1B\x06\x00\x00\x14\x02\x1B"s, 1, false, 0, 0},
      {"an end before the start does not count", "\x1B\x03\x1B\x06\x00"s, 1, false, 0, 0},
      {"not awaited", "\x1B\x06\x00\x00\x14\x1B\x03"s, -1, false, 0, 0},
      {"ESC alone at the end", "\x1B"s, 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    // Built without port or system objects; only the framing check is exercised.
    CLinxPortReader reader(nullptr, nullptr, nullptr);
    // An expected state of -1 means no reply is awaited, and then even a whole frame is not
    // complete.
    const bool bComplete = reader.CustomCheckFunction(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                      static_cast<int>(c.strData.size()), c.nExpectedState);
    EXPECT_EQ(c.bComplete, bComplete) << c.pszName;
    if (bComplete) {
      EXPECT_EQ(c.nStart, reader.m_nFrameStart) << c.pszName;
      EXPECT_EQ(c.nEnd, reader.m_nFrameEnd) << c.pszName;
    }
  }
}

// Without a response type and without quick, only the status and, for mask bit 31, the extra
// status are asked. A NAK, or fewer than the extra status's 8 data bytes, leaves the coder not
// accessible.
TEST(LinxMachine, TheShortChainAsksTheExtraStatusOnlyWhenTheMaskSaysSo) {
  const struct {
    const char* pszName;
    DWORD dwMask;
    std::string strExtraReply;
    std::string strAsked;
    EOperationState eState;
  } cases[] = {
      {"status only", 0, "", "\x14", OPERATION_ONLINE},
      {"extra status, done", 0x80000010, Reply(0x81, U32(0) + U32(0)), "\x14\x81", OPERATION_ONLINE},
      // The short chain never reads the enhanced status.
      {"extra status with more", 0x80000010, Reply(0x81, U32(0) + U32(0x80000000)), "\x14\x81", OPERATION_ONLINE},
      {"extra status refused", 0x80000010, Reply(0x81, "", 0, 0, '\x15'), "\x14\x81", OPERATION_NOT_ACCESSIBLE},
      {"extra status too short", 0x80000010, Reply(0x81, U32(0)), "\x14\x81", OPERATION_NOT_ACCESSIBLE},
  };
  for (const auto& c : cases) {
    TLinxCoder coder;
    coder.mapReplies[0x14] = StatusReply(0, 2, c.dwMask);
    coder.mapReplies[0x81] = c.strExtraReply;
    auto pPoll = coder.Poll();
    EXPECT_EQ(c.strAsked, pPoll->strAsked) << c.pszName;
    EXPECT_EQ(c.eState, pPoll->result.m_eOperationState) << c.pszName;
  }
}

// The NAK decides: its P-status 7 is not turned into a status, the code stays -1 and nothing is
// asked after it.
TEST(LinxMachine, ANakFailsTheStatusQueryEvenWithAPStatus) {
  TLinxCoder coder;
  coder.mapReplies[0x14] = Reply(0x14, "\x00\x02"s + U32(0), 7, 0, '\x15');
  auto pPoll = coder.Poll(L"status3");
  EXPECT_EQ("\x14", pPoll->strAsked);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pPoll->result.m_eOperationState);
  EXPECT_EQ(-1, pPoll->status.nStatusCode);
  EXPECT_TRUE(pPoll->result.m_vecStatus.empty());
}

// Mask 0x80200010 gives bits 4 and 21, and bit 31 moves on to the extra status. Its second word
// 0x80000102 gives bits 1 and 8, and its bit 31 moves on to the enhanced status, whose words add
// bits 12, 17, 0 and 2. With P, C, jet and print that makes 12 entries; the extra status's
// all-ones first word adds none.
TEST(LinxMachine, CodesAndBitsBecomeStatusesWithThePrintersCodeInTheText) {
  TLinxCoder coder;
  coder.mapReplies[0x14] = StatusReply(3, 1, 0x80200010, 255, 23);
  coder.mapReplies[0x81] = Reply(0x81, U32(0xFFFFFFFF) + U32(0x80000102));
  coder.mapReplies[0xAE] = Reply(0xAE, U32(0x00021000) + U32(0x00000005));
  auto pPoll = coder.Poll(L"status3");
  const TPoll& poll = *pPoll;
  EXPECT_EQ(L"P-Status: 255", poll.Text(LINX_PstatusOtherFault));
  EXPECT_EQ(L"C-Status: 23", poll.Text(LINX_CstatusParameteRejected));
  EXPECT_EQ(L"Jet state: 3", poll.Text(LINX_JetStopped));
  EXPECT_EQ(L"Print state: 1", poll.Text(LINX_CmdUndefined));
  EXPECT_EQ(L"Mask Status bit: 4", poll.Text(SolventLow));
  EXPECT_EQ(L"Mask Status bit: 21", poll.Text(UnknownError));  // bit 21 has no row
  EXPECT_EQ(L"Extra Status bit: 1", poll.Text(LINX_PowerOverrideActive));
  EXPECT_EQ(L"Extra Status bit: 8", poll.Text(LINX_ServiceOverdueBy3Months));
  EXPECT_EQ(L"Enhanced Status bit: 12", poll.Text(UnknownWarning));  // bit 12 has no row
  EXPECT_EQ(L"Enhanced Status bit: 17", poll.Text(BatteryLow));
  EXPECT_EQ(L"Enhanced Status bit: 0", poll.Text(WrongInkType));
  EXPECT_EQ(L"Enhanced Status bit: 2", poll.Text(LINX_ServiceKeyNotFound));
  EXPECT_EQ(12u, poll.result.m_vecStatus.size());
  EXPECT_EQ(1u, coder.test.pHandler->IsBiDirPort(L"FILE:", 50));

  // A P-status without a row is an unknown error.
  TLinxCoder other;
  other.mapReplies[0x14] = StatusReply(0, 2, 0, 14);
  EXPECT_EQ(L"P-Status: 14", other.Poll()->Text(UnknownError));
}

// The default mask has no bit 31, so neither the extra nor the enhanced status is asked, only the
// status and the four report queries.
TEST(LinxMachine, TheFullStatusReadsFirmwareJobCountsAndConsumables) {
  TLinxCoder coder;
  auto pPoll = coder.Poll(L"status3");
  const TPoll& poll = *pPoll;
  EXPECT_EQ("\x14\x33\x1F\x8D\x9B", poll.strAsked);
  // The 16 bytes are kept whole, zero bytes too.
  EXPECT_EQ(L"5.3.12"s + std::wstring(10, L'\0'), poll.result.GetValue(FirmwareVersion).m_value.m_strValue);
  EXPECT_EQ(L"CARTON01"s + std::wstring(8, L'\0'), poll.result.GetValue(CurrentJob).m_value.m_strValue);
  // The block's job name is a C string, so it stops at the first NUL of the padded name.
  EXPECT_STREQ("CARTON01", poll.status.szJobName);
  EXPECT_EQ(L"3510", poll.Value(BatchPrintCount));
  EXPECT_EQ(L"120455", poll.Value(TotalProductCount));
  EXPECT_EQ(L"1520", poll.Value(TotalJetRunTime));
  ASSERT_EQ(2u, poll.result.m_vecConsumableParameters.size());
  const TParameterValue& ink = poll.result.m_vecConsumableParameters[0].m_value;
  const TParameterValue& solvent = poll.result.m_vecConsumableParameters[1].m_value;
  EXPECT_EQ(VALUE_TYPE_INTEGER, ink.m_eValueType);
  EXPECT_EQ(2, ink.m_nValue);
  EXPECT_EQ(UNIT_HOURS, ink.m_eUnit);
  EXPECT_EQ(VALUE_TYPE_FLOAT, solvent.m_eValueType);
  EXPECT_DOUBLE_EQ(1.5, solvent.m_dValue);
  EXPECT_EQ(OPERATION_ONLINE, poll.result.m_eOperationState);

  // One second short of two hours rounds to the whole number, and stays an integer.
  coder.mapReplies[0x9B] = Reply(0x9B, std::string(48, '\0') + U32(7199) + U32(0));
  auto pAgain = coder.Poll(L"status3");
  EXPECT_EQ(VALUE_TYPE_INTEGER, pAgain->result.m_vecConsumableParameters.at(0).m_value.m_eValueType);
  EXPECT_EQ(2, pAgain->result.m_vecConsumableParameters.at(0).m_value.m_nValue);

  // A quick request asks the status only.
  EXPECT_EQ("\x14", coder.Poll(L"status3", 1)->strAsked);
}

// The block codes are offsets plus the printer's value: 100 + P-status, 1000 + C-status, 10 + jet
// state, 20 + print state.
TEST(LinxMachine, TheBlockHoldsTheCodesOfTheTables) {
  TLinxCoder coder;
  // Twenty extra and mask statuses: only fourteen fit between slots 15 and 2.
  coder.mapReplies[0x14] = StatusReply(1, 0, 0x80000000 | 0x7FFF, 7, 81);
  // The extra status's nine bits take slots 15 down to 7 as 2000 + bit (bit 4 lands at 15 - 4 =
  // 11); the mask's bits follow from slot 6 as 3000 + bit, and bits that would pass slot 2 are
  // dropped.
  coder.mapReplies[0x81] = Reply(0x81, U32(0) + U32(0x1FF));
  auto pPoll = coder.Poll();
  const TPrinterStatus& status = pPoll->status;
  EXPECT_EQ(107, status.awLevels[4]);   // P-status 7, out of ink
  EXPECT_EQ(1081, status.awLevels[5]);  // C-status 81, busy
  EXPECT_EQ(11, status.awLevels[6]);    // jet starting up
  EXPECT_EQ(20, status.awLevels[7]);    // printing
  // The extra status first, from slot 15 down, then the mask's.
  EXPECT_EQ(2000, status.awLevels[3]);
  EXPECT_EQ(2004, status.anNativeCodes[11]);
  EXPECT_EQ(2008, status.anNativeCodes[7]);
  EXPECT_EQ(3000, status.anNativeCodes[6]);
  EXPECT_EQ(3004, status.anNativeCodes[2]);
  // Out of ink is an error: the printer is offline and the activity word says so.
  EXPECT_EQ(2, status.anNativeCodes[0]);
  EXPECT_EQ(0, status.anNativeCodes[1]);
  EXPECT_EQ(2, status.nStatusCode);
  EXPECT_EQ(2u, pPoll->dwStatusWord);
  EXPECT_EQ(OPERATION_OFFLINE, pPoll->result.m_eOperationState);

  // Print states 0, 5 and 6 report printing even with the jet stopped; otherwise jet states 1 and
  // 2 are busy, 3 is offline, and 0 is online.
  const struct {
    BYTE byJet, byPrint;
    EOperationState eState;
  } states[] = {
      {0, 2, OPERATION_ONLINE},   {1, 2, OPERATION_BUSY},      {2, 2, OPERATION_BUSY},
      {3, 2, OPERATION_OFFLINE},  {0, 0, OPERATION_PRINTING},  {0, 6, OPERATION_PRINTING},
      {3, 5, OPERATION_PRINTING}, {0, 3, OPERATION_ONLINE},
  };
  for (const auto& s : states) {
    coder.mapReplies[0x14] = StatusReply(s.byJet, s.byPrint, 0);
    auto pState = coder.Poll();
    EXPECT_EQ(s.eState, pState->result.m_eOperationState) << int(s.byJet) << " " << int(s.byPrint);
    EXPECT_EQ(0, pState->status.nStatusCode);
    EXPECT_EQ(10 + s.byJet, pState->status.awLevels[6]);
  }
  // A quick request reports a printing coder.
  coder.mapReplies[0x14] = StatusReply(3, 2, 0);
  EXPECT_EQ(OPERATION_PRINTING, coder.Poll(L"", 1)->result.m_eOperationState);
}

TEST(LinxMachine, AStateWithoutASenderThrows) {
  CLinxMachine machine;
  // Exit and Error have no sender, and 9 is outside the enum; each of these throws before any
  // state object exists, and the delete only matters if one does not throw.
  for (ELINX_CS eState : {LINX_Exit, LINX_Error, static_cast<ELINX_CS>(9)}) {
    try {
      delete machine.CreateStateClassFromEnum(eState);
      ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
      EXPECT_EQ("Unknown command: " + ELINX_CSToText(eState), e.GetMessage());
      EXPECT_STREQ("CLinxMachine::CreateStateClassFromEnum", e.GetFunction());
    }
  }
  EXPECT_EQ("Unknown: 9", ELINX_CSToText(static_cast<ELINX_CS>(9)));
}

TEST(LinxJobCommands, LengthsFollowTheLayoutAndDoubledEscapes) {
  TParseHandlerLinx handler;
  handler.RegisterCommands();
  // ESC STX 1E (3 bytes), an 18-byte name field ("MSG" plus 15) and ESC ETX with its checksum (3
  // bytes) make 24; one byte fewer is not yet a whole command.
  const std::string strSelect = "\x1B\x02\x1E"s + "MSG" + std::string(15, 'x') + "\x1B\x03\x00"s;  // 24 bytes
  const struct {
    const char* pszName;
    DWORD dwId;
    std::string strData;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {
      {"select", 603, strSelect, true, 24},
      {"select, one byte short", 603, strSelect.substr(0, 23), false, 0},
      {"select with a doubled ESC", 603, "\x1B\x02\x1E" "A\x1B\x1B"s + std::string(15, 'x') + "\x1B\x03\x00"s, true,
       25},
      {"delete counts its own doubled byte", 601, "\x1B\x02\x1B\x1B"s + std::string(19, 'n'), true, 24},
      {"download once whole", 602, "\x1B\x02\x19\x00\x05\x00"s + "ABCDE" + "\x1B\x03\x00"s, true, 12},
      {"download not yet whole", 602, "\x1B\x02\x19\x00\x05\x00"s + "ABC", false, 0},
      {"remote field", 604, "\x1B\x02\x1D\x02\x00"s + "AB\x1B\x03\x00"s, true, 10},
      {"remote field without its length", 604, "\x1B\x02\x1D\x02"s, false, 0},
      {"start printing takes doubled escapes as they are", 605, "\x1B\x02\x11\x1B\x1B\x03"s, true, 6},
      // A doubled ESC at the very end of the data seen: the byte behind it is not read.
      {"escape at the end of the data", 607, "\x1B\x02\x20" "AB\x1B"s, true, 15},
      {"a marker", 1, "\x1B##\x01\x02\x00"s + "ab", true, 8},
  };
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    const bool bKnown = handler.GetCommandLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                 static_cast<DWORD>(c.strData.size()), c.dwId, dwLength);
    EXPECT_EQ(c.bKnown, bKnown) << c.pszName;
    if (bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.pszName;
    }
  }

  // "Set Inter Print Delay" runs to ESC ETX and its checksum; a terminator not yet whole is held back.
  const struct {
    std::string strData;
    bool bComplete;
    DWORD dwLength;
  } delays[] = {
      {"\x01\x02\x1B\x03\x99MORE"s, true, 5},
      {"\x01\x02\x1B\x03\x99"s, true, 5},
      {"\x01\x02\x1B\x03"s, false, 2},
      {"\x01\x02\x1B"s, false, 2},
      {"\x01\x02"s, false, 2},
  };
  for (const auto& d : delays) {
    DWORD dwLength = 0;
    EXPECT_EQ(d.bComplete, handler.GetDataLength(reinterpret_cast<const BYTE*>(d.strData.data()),
                                                 static_cast<DWORD>(d.strData.size()), 617, dwLength));
    EXPECT_EQ(d.dwLength, dwLength);
  }

  // Every command is found by its frame start, and goes to the printer with a call after it.
  for (DWORD dwId = TParseHandlerLinx::FIRST_COMMAND; dwId <= TParseHandlerLinx::LAST_COMMAND; ++dwId) {
    const THookCommand* pCommand = handler.GetCommand(dwId);
    ASSERT_NE(nullptr, pCommand) << dwId;
    std::string strFrame(reinterpret_cast<const char*>(pCommand->m_abPattern), pCommand->m_nPatternLength);
    strFrame += "xxxx";
    DWORD dwFound = 0, dwSkip = 0;
    EXPECT_TRUE(handler.FindCommand(reinterpret_cast<const BYTE*>(strFrame.data()),
                                    static_cast<DWORD>(strFrame.size()), dwFound, dwSkip));
    EXPECT_EQ(dwId, dwFound);
    EXPECT_EQ(FLAG_CALL_AFTER | FLAG_AS_DATA, pCommand->m_nFlags);
  }
  // Command 3 is the driver's record marker, handled as a driver record rather than as coder data.
  EXPECT_EQ(FUNCTION_DRIVER_RECORD, handler.GetCommand(3)->m_nFunction);
}

TEST(LinxMessageName, FollowsTheDocumentName) {
  const std::wstring strLong = L"Production Batch Label.prn";  // 20 characters without blanks
  const struct {
    std::wstring strDocument;
    std::wstring strName;
  } cases[] = {
      {L"My Label 2024.prn", L"MyLabel2024"},
      {L".hidden", L".hidden"},
      {L"Caf\u00E9 \u20AC.txt", L"Caf\u00E9\u20AC"},
      {L"\u4E2D\u6587.prn", L"LabelName01"},
      {L"a?b", L"ab"},
      {L"", L"LabelName01"},
  };
  for (const auto& c : cases) {
    // Spaces, '?' and the extension are dropped; a name with characters outside Windows-1252, or
    // an empty name, falls back to LabelName01.
    std::wstring strExpected = c.strName;
    // Windows-1252 characters come back as their byte, sign-extended.
    for (wchar_t& ch : strExpected)
      if (ch == L'\u00E9') ch = static_cast<wchar_t>(0xFFE9);
      else if (ch == L'\u20AC') ch = static_cast<wchar_t>(0xFF80);
    EXPECT_EQ(strExpected, MakeLinxMessageName(c.strDocument));
  }
  // A name longer than the limit is cut to 15 characters, with positions 13 and 14 holding the
  // check value.
  const std::wstring strName = MakeLinxMessageName(strLong);
  ASSERT_EQ(15u, strName.size());
  // The start of the name, then the check value in upper-case hexadecimal.
  const size_t nCheck = strName.find_first_not_of(L"ProductionBatchLabel"s.substr(0, 13));
  EXPECT_GE(nCheck, 11u);
  EXPECT_EQ(L"ProductionBatchLabel"s.substr(0, nCheck), strName.substr(0, nCheck));
  EXPECT_EQ(std::wstring::npos, strName.find_first_not_of(L"0123456789ABCDEF", 13));
}

TEST(LinxHandler, PortOptionsAndStatusChecks) {
  // Types 50 and 51 differ in the CMO port option; the printer test pairs 51 with the coder that
  // is also stopped for another message.
  TTestHandler<TLinxPrinterHandlerClass> linx(50), linxNew(51);
  linx.pHandler->SetId(50);
  linxNew.pHandler->SetId(51);
  EXPECT_EQ(L"|CMO:1", linx.pHandler->GetPortOptions());
  EXPECT_EQ(L"|CMO:0", linxNew.pHandler->GetPortOptions());
  // During a job the coder is asked at the settings record only.
  EXPECT_EQ(1u, linx.pHandler->IsStatusCheckNeeded(1, 1));
  EXPECT_EQ(0u, linx.pHandler->IsStatusCheckNeeded(1, 4));
}

}  // namespace
