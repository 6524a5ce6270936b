// What the families share, alone: the status-block writer, the bit decoder, the STX..ETX frame
// finder and the names of a state list.

#include "StateList.h"
#include "StatusBitDecoder.h"
#include "StatusBlockWriter.h"
#include "StxEtxFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<SHORT> Codes(const TPrinterStatus& status, size_t nCount) {
  return std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + nCount);
}

TEST(StatusBlockWriter, WritesNoMoreThanTheTwelveCodesAndKeepsTheNotReachedMark) {
  TPrinterStatus status{};
  WriteNotReached(status);
  // The writer starts at slot 1, so slot 0 keeps the not-reached mark and only slots 1 to 11 of
  // the twelve take codes.
  CStatusBlockWriter writer(status, 1);  // behind the engine's -1
  for (SHORT nCode = 1; nCode <= 20; ++nCode) writer.Add(nCode);
  // Codes 1 to 11 land in slots 1 to 11; codes 12 to 20 find no free slot and are dropped, not
  // counted.
  EXPECT_EQ(11u, writer.Count());
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.anNativeCodes[0]);
  EXPECT_EQ(11, status.anNativeCodes[PRINTER_STATUS_NATIVE_CODES - 1]);
  EXPECT_EQ(0, status.awLevels[0]);  // the words behind the codes stay
  // Slot 0 still holds the not-reached mark, so the status code taken from the first slot is that
  // mark.
  writer.TakeStatusCodeFromFirst();
  EXPECT_EQ(STATUS_CODE_NO_ANSWER, status.nStatusCode);
}

TEST(StatusBlockWriter, AddsACodeOnceAndSetsTheStatusCodeOnce) {
  TPrinterStatus status{};
  CStatusBlockWriter writer(status);
  // The repeated 7 and 3 are skipped, so three codes are written and the fourth slot stays zero.
  for (SHORT nCode : {7, 3, 7, 3, 9}) writer.AddOnce(nCode);
  EXPECT_EQ((std::vector<SHORT>{7, 3, 9, 0}), Codes(status, 4));
  writer.SetStatusCodeOnce(3);
  // A status code is already set, so this second call changes nothing.
  writer.SetStatusCodeOnce(9);
  EXPECT_EQ(3, status.nStatusCode);
}

TEST(StatusBlockWriter, TheWideSlotsRunFromTheCodesIntoTheLevelsAndStopThere) {
  TPrinterStatus status{};
  // 0xFFFF stored in a SHORT code slot reads back as -1.
  CStatusBlockWriter::WriteWideSlot(status, 11, 0xFFFF);
  // Slot 12 is the first past the twelve codes, so it maps to awLevels[0]; slot 19 maps to
  // awLevels[7].
  CStatusBlockWriter::WriteWideSlot(status, 12, 4000);
  CStatusBlockWriter::WriteWideSlot(status, 19, 19);
  CStatusBlockWriter::WriteWideSlot(status, 20, 20);  // beyond the block: dropped
  EXPECT_EQ(-1, status.anNativeCodes[11]);
  EXPECT_EQ(4000, status.awLevels[0]);
  EXPECT_EQ(19, status.awLevels[7]);
  // WriteWideSlot drops a slot beyond the block, while WideSlot throws for it.
  EXPECT_THROW(CStatusBlockWriter::WideSlot(status, 20), CException);
}

TEST(StatusBitDecoder, JoinsTheTextsAndTakesTheFirstRowThatMayBeTheCode) {
  // RIBBON leaves its third field at its default; the rows with false may still come first but are
  // not taken as the status code.
  const TStatusBit ONLINE{0, L"Online", false}, RIBBON{5, L"Ribbon error"}, ACTIVE{1, L"Active", false};
  TPrinterStatus status{};
  status.nStatusCode = STATUS_CODE_NO_ANSWER;  // an earlier poll's mark does not stay
  CStatusBitDecoder decoder(status);
  EXPECT_TRUE(decoder.Empty());
  // The prefix is written once, before the first text; later texts follow after ", ".
  for (const TStatusBit* pBit : {&ONLINE, &RIBBON, &ACTIVE}) decoder.Take(*pBit, L"Error - ");
  EXPECT_EQ(L"Error - Online, Ribbon error, Active", decoder.Text());
  EXPECT_EQ(&ONLINE, decoder.First());
  EXPECT_EQ(5, status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{0, 5, 1}), Codes(status, 3));
}

TEST(StxEtxFrame, TheLastAcceptedFrameWins) {
  auto anyLength = [](std::string_view) { return true; };
  auto fourBytes = [](std::string_view frame) { return frame.size() == 4; };
  const struct {
    std::string strData;
    EFrameStart eStart;
    bool bFourBytes;
    const char* pszFrame;  // null: none
  } cases[] = {
      {"\x02" "A\x03" "\x02" "BC\x03", EFrameStart::Nearest, false, "\x02" "BC\x03"},
      {"\x02" "AB\x03" "\x02" "C\x03", EFrameStart::Nearest, true, "\x02" "AB\x03"},
      {"\x02" "A\x02\x03", EFrameStart::Nearest, true, nullptr},  // only the nearest STX counts
      {"\x02" "A\x02\x03", EFrameStart::Any, true, "\x02" "A\x02\x03"},
      {"\x03\x02" "AB", EFrameStart::Any, false, nullptr},
      {"", EFrameStart::Any, false, nullptr},
  };
  for (const auto& c : cases) {
    TFrameSpan frame;
    // The predicate decides which candidate frames count. In the second case the later frame is
    // three bytes, so fourBytes rejects it and the earlier four-byte frame wins.
    const bool bFound = c.bFourBytes ? FindLastStxEtxFrame(c.strData, c.eStart, fourBytes, frame)
                                     : FindLastStxEtxFrame(c.strData, c.eStart, anyLength, frame);
    // The data goes into the message so that a failure names its case.
    ASSERT_EQ(c.pszFrame != nullptr, bFound) << c.strData;
    if (bFound) {
      EXPECT_EQ(c.pszFrame, c.strData.substr(frame.nStart, frame.nLength));
    }
  }
}

// Each row gives a name, a value and a third field, and expands through whichever macro is passed
// in as STATE.
#define TEST_STATES(STATE)      \
  STATE(TEST_CS_Exit, -1, void) \
  STATE(TEST_CS_Status_Head1, 3, void)
enum ETest_CS : int { TEST_STATES(STATE_ENUMERATOR) };
#define SCOPED_STATES(STATE) \
  STATE(Exit, -1, void)      \
  STATE(Ink_Head2, 6, void)
enum class EScoped_CS : int { SCOPED_STATES(STATE_ENUMERATOR) };

TEST(StateList, NamesLeaveOutTheFamilyPrefixOnly) {
  EXPECT_EQ("Status_Head1", StateText(TEST_CS_Status_Head1, {TEST_STATES(STATE_NAME)}));
  EXPECT_EQ("Exit", StateText(TEST_CS_Exit, {TEST_STATES(STATE_NAME)}));
  EXPECT_EQ("Ink_Head2", StateText(EScoped_CS::Ink_Head2, {SCOPED_STATES(STATE_NAME)}));
  // A value that no row of the list names reads as "Unknown: " followed by the number.
  EXPECT_EQ("Unknown: 4", StateText(static_cast<ETest_CS>(4), {TEST_STATES(STATE_NAME)}));
}

}  // namespace
