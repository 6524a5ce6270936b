// The SLCS family at unit level: its three replies and the chain a request asks for.

#include "framed/slcs/TSLCSPrinterHandlerClass.h"

#include "TestHandler.h"

#include <gtest/gtest.h>

namespace {

// A full query on a fake port whose reads deliver the given replies in turn.
struct TSLCSQuery {
  TTestHandler<TSLCSPrinterHandlerClass> test{99};
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // Holds pointers to the fields above, so the query writes its outcome into this object; a copy
  // of TSLCSQuery would still point at the original's fields.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};

  explicit TSLCSQuery(std::vector<std::string> vecReplies, const wchar_t* pszResponseType = L"", BYTE bQuick = 0) {
    // Each reply becomes one read of the fake port, consumed in order.
    for (std::string& strReply : vecReplies) test.pSystem->m_dqReads.push_back({strReply});
    request.m_strResponseType = pszResponseType;
    request.m_bQuick = bQuick;
    // The whole query runs here, so every field holds its outcome as soon as the constructor
    // returns.
    test.pHandler->GetStatusFromPrinter(request, context, 5);
  }
  std::vector<EStatusID> Ids() const {
    std::vector<EStatusID> vecIds;
    for (const TStatusEntry& entry : result.m_vecStatus) vecIds.push_back(entry.m_eID);
    return vecIds;
  }
};

// High byte first: Word(0x8001) gives the two bytes 0x80 and 0x01.
std::string Word(WORD wWord) { return {static_cast<char>(wWord >> 8), static_cast<char>(wWord & 0xFF)}; }

TEST(SLCS, StatusWords) {
  struct {
    WORD wWord;
    std::vector<EStatusID> vecIds;
    EOperationState eState;
    std::vector<SHORT> vecCodes;
  } cases[] = {
      {0x0000, {}, OPERATION_ONLINE, {}},
      {0x00C0, {Busy, Printing}, OPERATION_PRINTING, {-5, -3}},
      {0x8001, {PaperOut, UnknownError}, OPERATION_ONLINE, {1, 8}},
      {0x00A0, {Paused, Busy}, OPERATION_BUSY, {7, -5}},
      {0x0800, {SLCS_GAP_ERROR}, OPERATION_ONLINE, {5}},
      {0x7C00, {CoverOpen, CutterFault, PrintheadOverheat, SLCS_GAP_ERROR, RibbonOut}, OPERATION_ONLINE, {2, 3, 4, 5, 6}},
      {0x031F, {UnknownError}, OPERATION_ONLINE, {8}},
  };
  for (const auto& c : cases) {
    TSLCSQuery query({Word(c.wWord)});
    EXPECT_EQ(c.vecIds, query.Ids()) << std::hex << c.wWord;
    EXPECT_EQ(c.eState, query.result.m_eOperationState) << std::hex << c.wWord;
    // Native code slots past the case's list must be zero, and nStatusCode must be the first code,
    // or 0 when the list is empty; for example, 0x7C00 gives 2.
    for (size_t i = 0; i < PRINTER_STATUS_NATIVE_CODES; ++i)
      EXPECT_EQ(i < c.vecCodes.size() ? c.vecCodes[i] : 0, query.status.anNativeCodes[i]) << std::hex << c.wWord;
    EXPECT_EQ(c.vecCodes.empty() ? 0 : c.vecCodes[0], query.status.nStatusCode);
  }
}

TEST(SLCS, OnlyTheFirstTwoBytesOfAStatusReplyCount) {
  // A third byte follows the word and must add no entry.
  TSLCSQuery query({Word(0x8000) + "\x40"});
  EXPECT_EQ(std::vector<EStatusID>{PaperOut}, query.Ids());
}

TEST(SLCS, TheFullStatusAsksForFirmwareAndPrintLength) {
  // The firmware comes from the first line of its reply. A length reply that is no number, here
  // "abc", still yields 0 in metres.
  TSLCSQuery query({Word(0), "V1.23\r\nX\r\n", "abc\r\n"}, L"status3");
  EXPECT_EQ("^cp\r\n^PI2\r\n^PI3,0,1\r\n", query.test.pSystem->m_strWritten);
  EXPECT_EQ(L"V1.23", query.result.GetValue(FirmwareVersion).m_value.ToString());
  EXPECT_EQ(L"0", query.result.GetValue(TotalPrintLength).m_value.ToString());
  EXPECT_EQ(UNIT_M, query.result.GetValue(TotalPrintLength).m_value.m_eUnit);

  TSLCSQuery length({Word(0), "V2\r\n", "1234.5\r\n"}, L"status3");
  EXPECT_EQ(L"1234.5", length.result.GetValue(TotalPrintLength).m_value.ToString());
  // Only the exact lowercase "status3" without the quick flag adds the firmware and length
  // requests.
  for (auto [pszType, bQuick] : {std::pair{L"status3", BYTE(1)}, {L"Status3", BYTE(0)}, {L"status33", BYTE(0)}}) {
    TSLCSQuery quick({Word(0)}, pszType, bQuick);
    EXPECT_EQ("^cp\r\n", quick.test.pSystem->m_strWritten) << pszType;
  }
}

TEST(SLCS, ASilentPrinterIsNotAccessible) {
  TSLCSQuery query({});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  EXPECT_EQ(-1, query.status.nStatusCode);
}

}  // namespace
