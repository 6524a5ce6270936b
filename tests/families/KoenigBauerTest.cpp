// Koenig & Bauer coders at unit level: the tag search, the framing of answers, the flag words, the
// counters and the ranking of messages in the status block, on a fake port with a fake clock.

#include "xml/koenigbauer/CKBACounters.h"
#include "xml/koenigbauer/CKBAPortReader.h"
#include "xml/koenigbauer/CKBAStatus.h"
#include "xml/koenigbauer/TKoenigBauerHandlerClass.h"
#include "xml/NumberText.h"

#include "Exception.h"
#include "TestHandler.h"

#include "FamilyTestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a whole answer as the coder sends it, with both flag words put in verbatim, so malformed
// words such as "0x" or "" reach the parser unchanged.
std::string StatusAnswer(const std::string& strMain, const std::string& strState) {
  return "<GP>\n<MAINSTATE>" + strMain + "</MAINSTATE>\n<SYS>\n<STATE>" + strState + "</STATE>\n</SYS>\n</GP>";
}

const char FIRMWARE_ANSWER[] = "<GP>\n<VERSION>\n<PRINTSERVER>PS 3.2.1</PRINTSERVER>\n</VERSION>\n</GP>";
// The label name carries a directory and an extension, and GLOBCOUNTER has leading zeros. The
// parser reduces these to "Carton" and 12345.
const char COUNTERS_ANSWER[] =
    "<GP>\n<LABPRV>\n<aName>label\\Carton.txt</aName>\n<GLOBCOUNTER>0012345</GLOBCOUNTER>\n"
    "<PRODCOUNTER>678</PRODCOUNTER>\n</LABPRV>\n</GP>";

// A full query on a fake port whose reads deliver the given answers in turn.
struct TKBAQuery {
  TTestHandler<TKoenigBauerHandlerClass> test{65};
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  // The context holds pointers to this object's own members, so a copy of the struct would still
  // point at the original.
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  DWORD dwElapsedMs = 0;

  // Each answer becomes one read of the fake port, in order. The query is then run once, and the
  // difference in the fake tick count is stored. This is how the timeout test measures waiting
  // without real time passing.
  explicit TKBAQuery(std::vector<std::string> vecAnswers, const wchar_t* pszResponseType = L"", BYTE bQuick = 0) {
    for (std::string& strAnswer : vecAnswers) test.pSystem->m_dqReads.push_back({strAnswer});
    request.m_strResponseType = pszResponseType;
    request.m_bQuick = bQuick;
    request.m_dwBiDirType = 65;
    const DWORD dwStart = test.pSystem->m_dwTick;
    test.pHandler->GetStatusFromPrinter(request, context, 5);
    dwElapsedMs = test.pSystem->m_dwTick - dwStart;
  }
  std::vector<EStatusID> Ids() const {
    std::vector<EStatusID> vecIds;
    for (const TStatusEntry& entry : result.m_vecStatus) vecIds.push_back(entry.m_eID);
    return vecIds;
  }
  std::vector<SHORT> Numbers(size_t nCount) const {
    return std::vector<SHORT>(status.anNativeCodes, status.anNativeCodes + nCount);
  }
};

// The status block as ConvertResult leaves it for entries of these message numbers and types.
struct TConversion {
  TPrinterStatus status{};
  TStatusResult result;

  // Adds one entry per pair, using the ID's default type, an empty text and the pair's number as
  // native code, and presets the operation state. It then runs ConvertResult for KBA_Status on an
  // empty request, leaving the block in status and the adjusted state in result.
  TConversion(const std::vector<std::pair<DWORD, EStatusID>>& vecEntries, EOperationState eState = OPERATION_UNKNOWN) {
    for (auto [nMessage, eID] : vecEntries) result.AddStatusEntry(eID, GetDefaultStatusType(eID), L"", nMessage);
    result.m_eOperationState = eState;
    TStatusRequest request;
    DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
    TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
    CKoenigBauerMachine().ConvertResult(request, context, KBA_Status);
  }
};

// The position is the index just after the opening tag's ">". The length runs up to the next exact
// "</tag>", and a miss gives -1 and 0. In "<AB>xy</AB><A>z</A>" the text "<AB" matches, so content
// starts at 4. "</AB>" does not close it; "</A>" at 15 does, giving length 11. Matching is
// case-sensitive.
TEST(KoenigBauerTags, FindXmlTag) {
  const struct {
    std::string strText;
    size_t nStart;
    const char* pszTag;
    int64_t nPosition;
    size_t nLength;
  } cases[] = {
      {"<A>xy</A>", 0, "A", 3, 2},
      {"<A attr=\"1\">xy</A>", 0, "A", 12, 2},
      {"<AB>xy</AB><A>z</A>", 0, "A", 4, 11},  // the name may go on: "<AB" begins with "<A"
      {"<A></A>", 0, "A", 3, 0},
      {"<A>xy</A><A>uv</A>", 3, "A", 12, 2},
      {"<A>xy", 0, "A", -1, 0},
      {"<A xy</A>", 0, "A", -1, 0},  // the closing tag's ">" ends the opening one; none follows
      {"<a>xy</a>", 0, "A", -1, 0},
      {"", 0, "A", -1, 0},
  };
  for (const auto& c : cases) {
    const TXmlTagContent content = FindXmlTag(c.strText, c.nStart, c.pszTag);
    EXPECT_EQ(c.nPosition, content.nPosition) << c.strText;
    EXPECT_EQ(c.nLength, content.nLength) << c.strText;
  }
}

// Framing returns the content of the first GP block unless that block is the "Connection Accepted"
// greeting, which is skipped. Until a whole non-greeting block is present, nothing is returned.
// substr(4, size - 9) strips "<GP>" (4 bytes) and "</GP>" (5 bytes). An empty block frames as "",
// and a second block behind the first is ignored.
TEST(KoenigBauerReader, FramesTheFirstBlockThatIsNoGreeting) {
  const std::string strGreeting = "<GP><MSG>Connection Accepted</MSG></GP>";
  const std::string strAnswer = StatusAnswer("0x8", "0x0");
  const std::string strInner = strAnswer.substr(4, strAnswer.size() - 9);
  const struct {
    const char* pszName;
    std::string strData;
    bool bComplete;
    std::string strFrame;
  } cases[] = {
      {"an answer", strAnswer, true, strInner},
      {"greeting first", strGreeting + "\r\n" + strAnswer, true, strInner},
      {"the greeting alone", strGreeting, false, ""},
      {"greeting and part of the answer", strGreeting + strAnswer.substr(0, 20), false, ""},
      {"two answers", strAnswer + "<GP>other</GP>", true, strInner},
      {"no block", "MAINSTATE 0x8", false, ""},
      {"an empty block", "<GP></GP>", true, ""},
  };
  CKBAPortReader reader(nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    const std::optional<std::string> frame = ReaderFrame(reader, c.strData, 0);
    EXPECT_EQ(c.bComplete, frame.has_value()) << c.pszName;
    if (frame) {
      EXPECT_EQ(c.strFrame, *frame) << c.pszName;
    }
  }
}

// The greeting does not end the query; the second read's answer is parsed. MAINSTATE 0x10 alone
// gives KBA_PrintServerReady and an online state.
TEST(KoenigBauerReader, AGreetingAloneKeepsTheQueryWaiting) {
  TKBAQuery query({"<GP><MSG>Connection Accepted</MSG></GP>", StatusAnswer("0x10", "0x0")});
  EXPECT_EQ(std::vector<EStatusID>{KBA_PrintServerReady}, query.Ids());
  EXPECT_EQ(OPERATION_ONLINE, query.result.m_eOperationState);
}

// With no reads queued, the query waits on the fake clock for 20000 to 22000 ms. It then reports
// not accessible, and -1 in the block.
TEST(KoenigBauerReader, ASilentCoderIsNotAccessibleAfterTwentySeconds) {
  TKBAQuery query({});
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, query.result.m_eOperationState);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
  EXPECT_GE(query.dwElapsedMs, 20000u);
  EXPECT_LT(query.dwElapsedMs, 22000u);
}

// Each set bit found in a word's table becomes one entry described as "<word>, Flag: 0x<bit>".
// MAINSTATE entries come before STATE entries, and within a word they follow the table, not the
// bit value: 0x80000001 gives 0x80000000 before 0x1. Bits missing from the table add nothing but
// still give SENDER_DONE, and an upper-case "0X" prefix is accepted.
TEST(KoenigBauerStatus, FlagWords) {
  const struct {
    std::string strMain, strState;
    std::vector<EStatusID> vecIds;
    std::vector<std::wstring> vecTexts;
  } cases[] = {
      {"0x18", "0x0", {KBA_ControllerReady, KBA_PrintServerReady}, {L"MAINSTATE, Flag: 0x8", L"MAINSTATE, Flag: 0x10"}},
      {"0x0", "0x10", {Printing}, {L"STATE, Flag: 0x10"}},
      {"0x80000001", "0x40000007",
       {KBA_NotReady, KBA_ControllerError, KBA_NotReadyStopped, KBA_PrintDistanceActive, KBA_Distance1Active,
        KBA_Distance2Active},
       {L"MAINSTATE, Flag: 0x80000000", L"MAINSTATE, Flag: 0x1", L"STATE, Flag: 0x40000000", L"STATE, Flag: 0x1",
        L"STATE, Flag: 0x2", L"STATE, Flag: 0x4"}},
      {"0XFF00000000", "0x0", {}, {}},  // no flag of the table
  };
  for (const auto& c : cases) {
    TStatusResult result;
    EXPECT_EQ(SENDER_DONE, CKBAStatus().Parse(StatusAnswer(c.strMain, c.strState), result)) << c.strMain;
    std::vector<EStatusID> vecIds;
    std::vector<std::wstring> vecTexts;
    for (const TStatusEntry& entry : result.m_vecStatus) {
      vecIds.push_back(entry.m_eID);
      vecTexts.push_back(entry.m_strHardwareDescription);
      EXPECT_EQ(GetDefaultStatusType(entry.m_eID), entry.m_eType);
    }
    EXPECT_EQ(c.vecIds, vecIds) << c.strMain;
    EXPECT_EQ(c.vecTexts, vecTexts) << c.strMain;
  }
  // The message numbers are the printer's, in the tables' order.
  TStatusResult result;
  // MAINSTATE 0x80000000 carries message 4 and STATE 0x10000000 carries 13, in that order.
  CKBAStatus().Parse(StatusAnswer("0x80000000", "0x10000000"), result);
  ASSERT_EQ(2u, result.m_vecStatus.size());
  EXPECT_EQ(4u, result.m_vecStatus[0].m_nNativeCode);
  EXPECT_EQ(13u, result.m_vecStatus[1].m_nNativeCode);
}

// Each case fails with a SyntaxError as the last entry: error type, native code 13, and the text
// "Missing '<tag>' in stream: '<whole input>'". This holds for a missing tag and an empty word,
// and also for the prefix alone, a word under three characters such as "18", and a negative
// hexadecimal word.
TEST(KoenigBauerStatus, AWordThatIsMissingOrUnusableIsASyntaxError) {
  const struct {
    std::string strAnswer;
    const char* pszTag;
  } cases[] = {
      {"<MAINSTATE>0x18</MAINSTATE>", "STATE"},
      {StatusAnswer("0x", "0x0"), "MAINSTATE"},  // the prefix alone
      {StatusAnswer("18", "0x0"), "MAINSTATE"},   // shorter than three
      {StatusAnswer("0x-5", "0x0"), "MAINSTATE"},  // negative
      {StatusAnswer("0x8", ""), "STATE"},
  };
  for (const auto& c : cases) {
    TStatusResult result;
    EXPECT_EQ(SENDER_FAILED, CKBAStatus().Parse(c.strAnswer, result)) << c.strAnswer;
    ASSERT_FALSE(result.m_vecStatus.empty()) << c.strAnswer;
    const TStatusEntry& entry = result.m_vecStatus.back();
    EXPECT_EQ(SyntaxError, entry.m_eID);
    EXPECT_EQ(STATUS_TYPE_ERROR, entry.m_eType);
    EXPECT_EQ(13u, entry.m_nNativeCode);
    std::wstring strExpected = L"Missing '";
    // Each byte of the tag and of the input is widened to one wchar_t, matching how the entry's
    // text quotes them.
    for (const char* p = c.pszTag; *p; ++p) strExpected += static_cast<wchar_t>(*p);
    strExpected += L"' in stream: '";
    for (char ch : c.strAnswer) strExpected += static_cast<wchar_t>(ch);
    EXPECT_EQ(strExpected + L"'", entry.m_strHardwareDescription);
  }
}

// A word with the prefix whose digits the standard stoll rejects lets the exception out of Parse.
// The test pins the library's own what() texts. "0x1FFFFFFFFFFFFFFFF" has 17 hexadecimal digits,
// more than 64 bits, so it is out of range.
TEST(KoenigBauerStatus, AWordThatIsNoNumberThrowsTheConversionsText) {
  const std::pair<std::string, const char*> cases[] = {
      {"0xZZ", "invalid stoll argument"},
      {"0x-", "invalid stoll argument"},
      {"0x1FFFFFFFFFFFFFFFF", "stoll argument out of range"},
  };
  for (const auto& [strWord, pszText] : cases) {
    TStatusResult result;
    try {
      CKBAStatus().Parse(StatusAnswer(strWord, "0x0"), result);
      ADD_FAILURE() << strWord;
    } catch (const std::exception& e) {
      EXPECT_STREQ(pszText, e.what()) << strWord;
    }
  }
  // Through the poll: the text is the entry's, and the printer counts as not reached.
  TKBAQuery query({StatusAnswer("0xZZ", "0x0")});
  ASSERT_EQ(1u, query.result.m_vecStatus.size());
  EXPECT_EQ(SyntaxError, query.result.m_vecStatus[0].m_eID);
  EXPECT_EQ(L"invalid stoll argument", query.result.m_vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(-1, query.status.nStatusCode);
  EXPECT_EQ(-1, query.status.anNativeCodes[0]);
}

TEST(KoenigBauerCounters, TheLabelAndItsCounters) {
  const struct {
    std::string strCounter;
    DWORD dwValue;
  } counters[] = {{"0012345", 12345}, {"678 labels", 678}, {" 42", 42},        {"", 0},
                  {"abc", 0},         {"-5", 0},           {"4294967295", 4294967295u},
                  {"4294967296", 4294967295u},             {"99999999999999999999999", 4294967295u}};
  // Leading spaces are skipped and digits are read up to the first non-digit. No digits or a
  // leading minus gives 0, and anything above 4294967295 is clamped to it, so "4294967296" gives
  // 4294967295 and "678 labels" gives 678.
  for (const auto& c : counters) EXPECT_EQ(c.dwValue, ReadCounter32(c.strCounter)) << c.strCounter;

  // "label\\" and ".txt" are removed only in that lower-case form, and wherever they stand.
  // "a.txtlabel\\b.txt" loses one of each to become "ab.txt", while "Label\\Carton.TXT" stays
  // whole.
  const std::pair<std::string, std::wstring> names[] = {
      {"label\\Carton.txt", L"Carton"}, {"Carton", L"Carton"}, {"Label\\Carton.TXT", L"Label\\Carton.TXT"},
      {"a.txtlabel\\b.txt", L"ab.txt"}};
  for (const auto& [strName, strJob] : names) {
    TStatusResult result;
    // No closing LABPRV tag is needed, and a PRODCOUNTER of "x" still gives an integer
    // BatchPrintCount of 0 with SENDER_DONE.
    EXPECT_EQ(SENDER_DONE, CKBACounters().Parse("<LABPRV><aName>" + strName +
                                                    "</aName><GLOBCOUNTER>7</GLOBCOUNTER><PRODCOUNTER>x</PRODCOUNTER>",
                                                result));
    EXPECT_EQ(strJob, result.GetValue(CurrentJob).m_value.m_strValue) << strName;
    EXPECT_EQ(7, result.GetValue(TotalPrintCount).m_value.m_nValue);
    EXPECT_EQ(VALUE_TYPE_INTEGER, result.GetValue(BatchPrintCount).m_value.m_eValueType);
    EXPECT_EQ(0, result.GetValue(BatchPrintCount).m_value.m_nValue);
  }

  TStatusResult missing;
  // Without GLOBCOUNTER the parse fails with one entry, yet the CurrentJob already taken from
  // aName stays set.
  EXPECT_EQ(SENDER_FAILED, CKBACounters().Parse("<aName>label\\Box.txt</aName><PRODCOUNTER>1</PRODCOUNTER>", missing));
  EXPECT_EQ(L"Box", missing.GetValue(CurrentJob).m_value.m_strValue);  // the name stays
  ASSERT_EQ(1u, missing.m_vecStatus.size());
  EXPECT_EQ(0u, missing.m_vecStatus[0].m_strHardwareDescription.find(L"Missing 'GLOBCOUNTER' in stream: '"));
}

TEST(KoenigBauerMachine, TheFullStatusAsksForFirmwareAndCounters) {
  // Only the exact type "status3" without the quick flag sends all three queries, in the order
  // status, VERSION, LABPRV. Firmware, label, counters, online state and code 1 all come from the
  // queued answers.
  TKBAQuery full({StatusAnswer("0x8", "0x0"), FIRMWARE_ANSWER, COUNTERS_ANSWER}, L"status3");
  EXPECT_EQ("<GP>\n<MAINSTATE></MAINSTATE>\n<SYS>\n<STATE></STATE>\n</SYS>\n</GP>"
            "<GP>\n<VERSION></VERSION>\n</GP>"
            "<GP>\n<LABPRV></LABPRV>\n</GP>",
            full.test.pSystem->m_strWritten);
  EXPECT_EQ(L"PS 3.2.1", full.result.GetValue(FirmwareVersion).m_value.m_strValue);
  EXPECT_EQ(L"Carton", full.result.GetValue(CurrentJob).m_value.m_strValue);
  EXPECT_EQ(12345, full.result.GetValue(TotalPrintCount).m_value.m_nValue);
  EXPECT_EQ(678, full.result.GetValue(BatchPrintCount).m_value.m_nValue);
  EXPECT_EQ(OPERATION_ONLINE, full.result.m_eOperationState);
  EXPECT_EQ(1, full.status.nStatusCode);

  // The quick flag 1, an empty type or "Status3" with a capital S each send the status query
  // alone.
  for (auto [pszType, bQuick] : {std::pair{L"status3", BYTE(1)}, {L"", BYTE(0)}, {L"Status3", BYTE(0)}}) {
    TKBAQuery quick({StatusAnswer("0x8", "0x0"), FIRMWARE_ANSWER}, pszType, bQuick);
    EXPECT_EQ("<GP>\n<MAINSTATE></MAINSTATE>\n<SYS>\n<STATE></STATE>\n</SYS>\n</GP>", quick.test.pSystem->m_strWritten)
        << pszType;
  }

  // An empty VERSION makes the whole poll not accessible with code -1. The flag from the status
  // answer stays, followed by a SyntaxError.
  TKBAQuery noVersion({StatusAnswer("0x8", "0x0"), "<GP><VERSION></VERSION></GP>"}, L"status3");
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, noVersion.result.m_eOperationState);
  EXPECT_EQ(-1, noVersion.status.nStatusCode);
  EXPECT_EQ(std::vector<EStatusID>({KBA_ControllerReady, SyntaxError}), noVersion.Ids());
}

// The block orders entries by severity and keeps equal ones in their order. Message 13 leads 1 and
// 4, and error 5 leads warning 6 and then printing 3. An unknown error ranks below a ready
// message. The status code is the first slot, or 0 when there are no entries.
TEST(KoenigBauerBlock, TheMostSevereMessageLeads) {
  const struct {
    std::vector<std::pair<DWORD, EStatusID>> vecEntries;
    std::vector<SHORT> vecNumbers;
  } cases[] = {
      {{{1, KBA_ControllerReady}, {13, KBA_NotReadyFatalError}, {4, KBA_NotReady}}, {13, 1, 4}},
      {{{11, KBA_NotReadyStopped}, {12, KBA_NotReadyAutostopped}}, {11, 12}},  // equal: the first stays
      {{{6, KBA_ControllerWarning}, {5, KBA_ControllerError}, {3, Printing}}, {5, 6, 3}},
      {{{99, UnknownError}, {2, KBA_PrintServerReady}}, {2, 99}},  // an unknown message ranks lowest
      {{}, {}},
  };
  for (const auto& c : cases) {
    TConversion conversion(c.vecEntries);
    std::vector<SHORT> vecNumbers(c.vecNumbers.size());
    std::copy_n(conversion.status.anNativeCodes, vecNumbers.size(), vecNumbers.begin());
    EXPECT_EQ(c.vecNumbers, vecNumbers);
    EXPECT_EQ(c.vecNumbers.empty() ? 0 : c.vecNumbers[0], conversion.status.nStatusCode);
    // Every slot behind the last entry must be 0, up to PRINTER_STATUS_NATIVE_CODES.
    for (size_t i = c.vecNumbers.size(); i < PRINTER_STATUS_NATIVE_CODES; ++i)
      EXPECT_EQ(0, conversion.status.anNativeCodes[i]);
  }

  // Thirteen and more entries: nothing lands behind the list, and a severe message behind it still leads.
  std::vector<std::pair<DWORD, EStatusID>> vecMany(13, {1, KBA_ControllerReady});
  vecMany.push_back({15, KBA_NotReadyDatafieldNotFilled});
  TConversion many(vecMany);
  EXPECT_EQ(15, many.status.nStatusCode);
  EXPECT_EQ(15, many.status.anNativeCodes[0]);
  // Only PRINTER_STATUS_NATIVE_CODES - 1 of the thirteen ready entries fit behind the leading 15.
  for (size_t i = 1; i < PRINTER_STATUS_NATIVE_CODES; ++i) EXPECT_EQ(1, many.status.anNativeCodes[i]) << i;
  for (WORD wLevel : many.status.awLevels) EXPECT_EQ(0, wLevel);
}

// Any error makes the state offline, and so does a warning alone or no entry at all. Ready
// messages make it online even while Printing is set. Printing with a print distance is printing,
// and a distance flag alone is busy. A preset not-accessible state is kept even with a ready
// entry.
TEST(KoenigBauerBlock, OperationStateRules) {
  const struct {
    const char* pszName;
    std::vector<std::pair<DWORD, EStatusID>> vecEntries;
    EOperationState eState;
  } cases[] = {
      {"ready and printing", {{1, KBA_ControllerReady}, {3, Printing}}, OPERATION_ONLINE},
      {"print server ready", {{2, KBA_PrintServerReady}}, OPERATION_ONLINE},
      {"an error wins", {{1, KBA_ControllerReady}, {3, Printing}, {8, KBA_PrintServerError}}, OPERATION_OFFLINE},
      {"printing", {{3, Printing}, {16, KBA_PrintDistanceActive}}, OPERATION_PRINTING},
      {"nothing", {}, OPERATION_OFFLINE},
      {"distance", {{17, KBA_Distance1Active}}, OPERATION_BUSY},
      {"a warning only", {{6, KBA_ControllerWarning}}, OPERATION_OFFLINE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.eState, TConversion(c.vecEntries).result.m_eOperationState) << c.pszName;
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE,
            TConversion({{1, KBA_ControllerReady}}, OPERATION_NOT_ACCESSIBLE).result.m_eOperationState);
}

// A handler that shows whether the core's own test would run.
class TKoenigBauerProbe : public TKoenigBauerHandlerClass {
public:
  using TKoenigBauerHandlerClass::TKoenigBauerHandlerClass;
  void SetSettingsFlags(WORD wFlags) { m_wSettingsFlags = wFlags; }
  // Returning 1 here leaves IsStatusCheckNeeded to decide on the Koenig & Bauer rule alone.
  DWORD IsStatusCheckAllowed(BYTE) override { return 1; }
};

// With the first argument 1, only record type 1 gets a check, and types 3 and 4 get none. Settings
// flags 2 turn off both the checks that were on. IsBiDirPort answers 1 even for "FILE:".
TEST(KoenigBauerHandler, StatusChecksDuringAJobOnlyAtTheSettingsRecord) {
  TTestHandler<TKoenigBauerProbe> test(65);
  TKoenigBauerProbe& handler = *test.pHandler;
  EXPECT_EQ(0u, handler.IsStatusCheckNeeded(1, 4));
  EXPECT_EQ(0u, handler.IsStatusCheckNeeded(1, 3));
  EXPECT_EQ(1u, handler.IsStatusCheckNeeded(1, 1));
  EXPECT_EQ(1u, handler.IsStatusCheckNeeded(0, 0));
  handler.SetSettingsFlags(2);
  EXPECT_EQ(0u, handler.IsStatusCheckNeeded(1, 1));
  EXPECT_EQ(0u, handler.IsStatusCheckNeeded(0, 0));
  EXPECT_EQ(1u, handler.IsBiDirPort(L"FILE:", 65));
}

// Each state without a sender throws CException "Unknown command: <name>"; the value 9 is named
// "Unknown: 9". The delete only runs if no exception is thrown.
TEST(KoenigBauerMachine, StatesWithoutASenderAreUnknownCommands) {
  CKoenigBauerMachine machine;
  for (auto [eState, pszText] : {std::pair{KBA_Exit, "Unknown command: Exit"}, {KBA_Error, "Unknown command: Error"},
                                 {static_cast<EKBA_CS>(9), "Unknown command: Unknown: 9"}}) {
    try {
      delete machine.CreateStateClassFromEnum(eState);
      ADD_FAILURE() << pszText;
    } catch (const CException& e) {
      EXPECT_STREQ(pszText, e.GetMessage());
    }
  }
}

}  // namespace
