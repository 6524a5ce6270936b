// Finding hook commands in job data, and the driver markers' length rules.

#include "Exception.h"
#include "ParseHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Lets test strings, including embedded zero bytes, be passed as byte data.
const BYTE* Bytes(const std::string& data) { return reinterpret_cast<const BYTE*>(data.data()); }

struct TFindResult {
  bool bFound;
  DWORD dwCommandId;
  DWORD dwSkip;
};

// Zero-initialized, so the id and skip start out at 0 before FindCommand sets them.
TFindResult Find(TParseHandler& handler, const std::string& data) {
  TFindResult result{};
  result.bFound = handler.FindCommand(Bytes(data), static_cast<DWORD>(data.size()), result.dwCommandId, result.dwSkip);
  return result;
}

void AddPattern(TParseHandler& handler, DWORD dwId, const char* pszPattern) {
  // A length of -1 takes the pattern's length from its terminating zero, as "~JA" giving a length
  // of 3 below shows.
  handler.AddCommand(dwId, 2, 6, 0, 0, pszPattern, -1, 0);
}

struct TFindCase {
  const char* pszName;
  std::string data;
  TFindResult expected;
};

void ExpectFinds(TParseHandler& handler, const std::vector<TFindCase>& vecCases) {
  for (const TFindCase& c : vecCases) {
    TFindResult result = Find(handler, c.data);
    EXPECT_EQ(c.expected.bFound, result.bFound) << c.pszName;
    EXPECT_EQ(c.expected.dwCommandId, result.dwCommandId) << c.pszName;
    // The skip is compared only for cases in which nothing is found.
    if (!c.expected.bFound) {
      EXPECT_EQ(c.expected.dwSkip, result.dwSkip) << c.pszName;
    }
  }
}

constexpr DWORD NONE = HOOK_COMMAND_NONE;

// FindCommand reports a command only when it starts at the first byte. "AB" alone is not found
// because one more byte could make it "ABC". Otherwise the skip reaches the next possible start:
// "AX" skips the A, and "xxAB" skips 2.
TEST(ParseHandler, FindsTheLongestPatternTheDataDecidesFor) {
  TParseHandler handler;
  AddPattern(handler, 1, "AB");
  AddPattern(handler, 2, "ABC");
  ExpectFinds(handler, {
                           {"ABD finds AB", "ABD", {true, 1, 0}},
                           {"ABC finds ABC", "ABC", {true, 2, 0}},
                           {"AB may still become ABC", "AB", {false, NONE, 0}},
                           {"a lone first byte", "A", {false, NONE, 0}},
                           {"first byte only", "AX", {false, NONE, 1}},
                           {"data up to the next A", "xxAB", {false, NONE, 2}},
                           {"no candidate", "xyz", {false, NONE, 3}},
                           {"empty", "", {false, NONE, 0}},
                       });
}

// With "AB" twice, the first entry wins once a byte after it rules out "ABCD". With "ABC" twice,
// at the longest length, the data is not found at all.
TEST(ParseHandler, DuplicatedPatternsAreFoundOnlyBelowTheLongestLength) {
  TParseHandler shorter;
  AddPattern(shorter, 1, "AB");
  AddPattern(shorter, 2, "AB");
  AddPattern(shorter, 3, "ABCD");
  ExpectFinds(shorter, {
                           {"one byte behind the pattern: the first entry", "ABX", {true, 1, 0}},
                           {"no byte behind it", "AB", {false, NONE, 0}},
                       });

  TParseHandler longest;
  AddPattern(longest, 1, "AB");
  AddPattern(longest, 2, "ABC");
  AddPattern(longest, 3, "ABC");
  ExpectFinds(longest, {
                           {"duplicated longest", "ABCxx", {false, NONE, 0}},
                           {"the shorter one still found", "ABx", {true, 1, 0}},
                       });
}

// A zero-length pattern makes the zero byte a candidate that no data completes. "\0ab" skips past
// it, while a trailing zero byte stops the skip at 2.
TEST(ParseHandler, EmptyPatternsMakeZeroBytesCandidates) {
  TParseHandler handler;
  handler.AddCommand(7, 2, 0, 0, 0, "", -1, 0);
  ExpectFinds(handler, {
                           {"zero byte, no pattern to match", std::string("\0ab", 3), {false, NONE, 1}},
                           {"up to the zero byte", std::string("ab\0", 3), {false, NONE, 2}},
                       });
}

TEST(ParseHandler, ManagesItsEntries) {
  TParseHandler handler;
  // GetCommand returns the entry by id, and unknown ids give null.
  handler.AddCommand(9, 3, 8, 1004, 5, "~JA", -1, 1);
  const THookCommand* pCommand = handler.GetCommand(9);
  ASSERT_NE(nullptr, pCommand);
  EXPECT_EQ(3u, pCommand->m_nPatternLength);
  EXPECT_EQ(0, memcmp("~JA", pCommand->m_abPattern, 3));
  EXPECT_EQ(nullptr, handler.GetCommand(10));

  // A pattern longer than an entry holds is cut to it.
  std::string longPattern(HOOK_PATTERN_SIZE + 10, 'P');
  // An explicit length beyond HOOK_PATTERN_SIZE is cut to it, and data equal to the long pattern
  // still matches its first HOOK_PATTERN_SIZE bytes.
  handler.AddCommand(10, 2, 0, 0, 0, longPattern.data(), static_cast<int>(longPattern.size()), 0);
  EXPECT_EQ(HOOK_PATTERN_SIZE, handler.GetCommand(10)->m_nPatternLength);
  EXPECT_TRUE(Find(handler, longPattern).bFound);

  handler.ClearCommands();
  EXPECT_EQ(nullptr, handler.GetCommand(9));
  // After ClearCommands no byte is a candidate, so the whole data is skipped.
  EXPECT_FALSE(handler.IsCandidate(Bytes("~"), 1, 0));
  ExpectFinds(handler, {{"nothing registered", "~JA", {false, NONE, 3}}});
}

// Whatever the alignment of the data and wherever the next candidate lies, even in the last bytes,
// the skip reaches exactly up to it.
TEST(ParseHandler, SkipsPlainDataUpToTheNextCandidate) {
  const std::vector<std::vector<const char*>> vecPatternSets = {
      {"\x1B##"}, {"\x1B##", "^XA", "~HS", "\x02", "\xFF\xFE"}};
  constexpr size_t DATA_LENGTH = 70;
  for (const auto& vecPatterns : vecPatternSets) {
    TParseHandler handler;
    for (const char* pszPattern : vecPatterns) AddPattern(handler, 1, pszPattern);
    // Starting the data up to 15 bytes into the buffer varies its alignment in memory.
    for (size_t nAlign = 0; nAlign < 16; ++nAlign) {
      for (size_t nOffset = 1; nOffset <= DATA_LENGTH; ++nOffset) {  // DATA_LENGTH: no candidate
        std::string buffer(nAlign + DATA_LENGTH, 'x');
        // Cycles through the patterns' first bytes, so each of them is tried at many offsets.
        char cCandidate = vecPatterns[nOffset % vecPatterns.size()][0];
        // A second copy 17 bytes later checks that the skip stops at the first one.
        for (size_t nAt : {nOffset, nOffset + 17})
          if (nAt < DATA_LENGTH) buffer[nAlign + nAt] = cCandidate;
        DWORD dwId = 0, dwSkip = 0;
        EXPECT_FALSE(handler.FindCommand(Bytes(buffer) + nAlign, DATA_LENGTH, dwId, dwSkip));
        // ASSERT ends the test at the first failure instead of flooding the nested loops.
        ASSERT_EQ(nOffset, dwSkip) << "byte " << int(BYTE(cCandidate)) << " align " << nAlign;
      }
    }
  }
}

// The search over a run: ESC bytes of printer data everywhere, the marker wherever it lies, across
// the 64-byte windows and the 256-byte runs of plain data, and the data cut inside the marker.
TEST(ParseHandler, FindsTheNextCommandBehindAnyPrinterData) {
  TParseHandlerHook hook;
  hook.RegisterCommands();
  for (size_t nEscEvery : {size_t(0), size_t(1), size_t(7), size_t(64)}) {
    // The step grows by 1 + nAt/16, giving every small length and sparser ones up to 600.
    for (size_t nAt = 0; nAt < 600; nAt += 1 + nAt / 16) {
      std::string data(nAt, 'x');
      for (size_t i = 0; nEscEvery && i < nAt; i += nEscEvery) data[i] = '\x1B';
      const std::string marker("\x1B##\x03", 4);
      for (size_t cbCut : {size_t(0), size_t(2), size_t(4)}) {
        // A cut of 0 adds no marker, 2 adds only "\x1B#", and 4 adds the whole marker followed by
        // data.
        const std::string job = data + marker.substr(0, cbCut) + (cbCut == 4 ? "tail" : "");
        DWORD dwId = 0, dwSkip = 0;
        const bool bFound = hook.FindNextCommand(Bytes(job), static_cast<DWORD>(job.size()), dwId, dwSkip);
        EXPECT_EQ(cbCut == 4, bFound) << nEscEvery << " " << nAt << " " << cbCut;
        EXPECT_EQ(cbCut == 4 ? 2u : NONE, dwId) << nEscEvery << " " << nAt << " " << cbCut;
        // A lone ESC at the very end may still start a marker.
        const bool bEscLast = cbCut == 0 && nEscEvery && nAt > 0 && (nAt - 1) % nEscEvery == 0;
        // With ESC every 7 bytes and nAt 8, ESCs lie at 0 and 7, so the skip stops at 7.
        ASSERT_EQ(bEscLast ? nAt - 1 : nAt, dwSkip) << nEscEvery << " " << nAt << " " << cbCut;
      }
    }
  }
}

TEST(ParseHandlerHook, FindsTheDriverMarkers) {
  TParseHandlerHook hook;
  hook.RegisterCommands();
  // "\x1B##" followed by 1, 3, 4, 5 or the digit '0' gives ids 1 to 5.
  ExpectFinds(hook, {
                        {"settings record", std::string("\x1B##\x01\x10\x00", 6), {true, 1, 0}},
                        {"job information", "\x1B##\x03", {true, 2, 0}},
                        {"status request", "\x1B##\x04", {true, 3, 0}},
                        {"dropped marker", "\x1B##\x05", {true, 4, 0}},
                        {"digit zero", "\x1B##0data", {true, 5, 0}},
                        {"ESC of printer data", "\x1B#x", {false, NONE, 1}},
                        {"split marker", "\x1B#", {false, NONE, 0}},
                        {"ESC at offset 10", "0123456789\x1B##\x01", {false, NONE, 10}},
                        {"no ESC", std::string(100, 'Z'), {false, NONE, 100}},
                    });
}

TEST(ParseHandlerHook, MarkerLengthsFollowTheirPayloadLength) {
  TParseHandlerHook hook;
  hook.RegisterCommands();
  const std::string settings("\x1B##\x01\x10\x00", 6);
  DWORD dwLength = 0;
  // The two payload length bytes follow the four marker bytes, so six must be present. With 0x10
  // the payload is 16 bytes, giving 16 + 6 = 22.
  EXPECT_FALSE(hook.GetCommandLength(Bytes(settings), 5, 1, dwLength));
  EXPECT_TRUE(hook.GetCommandLength(Bytes(settings), 6, 1, dwLength));
  EXPECT_EQ(22u, dwLength);

  // The length is little endian: 0xC0, 0x06 is 0x06C0 = 1728, and 1728 + 6 = 1734.
  const std::string large("\x1B##\x03\xC0\x06", 6);  // 1728 bytes of payload
  EXPECT_TRUE(hook.GetCommandLength(Bytes(large), 6, 2, dwLength));
  EXPECT_EQ(1734u, dwLength);

  dwLength = 3;  // the digit-zero marker adds its four bytes to what it is given
  EXPECT_TRUE(hook.GetCommandLength(Bytes("\x1B##0"), 4, 5, dwLength));
  EXPECT_EQ(7u, dwLength);

  // For id 77, which has no length rule here, the length comes out as the three available bytes.
  EXPECT_TRUE(hook.GetCommandLength(Bytes("abc"), 3, 77, dwLength));
  EXPECT_EQ(3u, dwLength);
  EXPECT_TRUE(hook.GetDataLength(Bytes("abc"), 3, 1, dwLength));
  EXPECT_EQ(3u, dwLength);
}

// A family's parse handler in the usual form: the short marker set, one command of its own, and
// one of the shared length rules as its slot 2.
template <DWORD MINIMUM_BYTES>
class TParseHandlerFamily : public TParseHandler {
public:
  // Registers the short marker set first, then "~HS" as id 20.
  void RegisterCommands() override {
    RegisterShortDriverMarkers();
    AddCommand(20, 2, 4, 0, 0, "~HS", -1, 0);
  }
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override {
    // MINIMUM_BYTES sets how many bytes must be available before a marker's length is given.
    return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, MINIMUM_BYTES);
  }
};

TEST(ParseHandler, ShortMarkerSetAndSharedLengthRules) {
  TParseHandlerFamily<6> family6;
  family6.RegisterCommands();
  // Ids 1 to 4 each use function 2 with their id as parameter; all but id 4 store their data.
  for (DWORD dwId = 1; dwId <= 4; ++dwId) {
    const THookCommand* pCommand = family6.GetCommand(dwId);
    ASSERT_NE(nullptr, pCommand);
    EXPECT_EQ(2u, pCommand->m_nFunction);
    EXPECT_EQ(dwId, pCommand->m_nFunctionParam);
    EXPECT_EQ(dwId != 4 ? 1u : 0u, pCommand->m_bStoreData);
  }
  // The short set has no digit-zero marker.
  EXPECT_EQ(nullptr, family6.GetCommand(5));
  ExpectFinds(family6, {{"job information", "\x1B##\x03", {true, 2, 0}}, {"own command", "~HS", {true, 20, 0}}});

  // A payload length of 7 gives 7 + 6 = 13 bytes.
  std::string marker("\x1B##\x04\x07\x00" "1234567", 13);
  DWORD dwLength = 0;
  EXPECT_TRUE(family6.GetCommandLength(Bytes(marker), 6, 3, dwLength));
  EXPECT_EQ(13u, dwLength);
  EXPECT_TRUE(family6.GetCommandLength(Bytes("~HS"), 2, 20, dwLength));
  EXPECT_EQ(3u, dwLength);  // its pattern length, however much is available
  // An id with no entry makes the shared rule throw.
  EXPECT_THROW(family6.GetCommandLength(Bytes("~HS"), 3, 99, dwLength), CException);

  TParseHandlerFamily<13> family13;
  family13.RegisterCommands();
  // With a minimum of 13, twelve available bytes are not enough.
  EXPECT_FALSE(family13.GetCommandLength(Bytes(marker), 12, 3, dwLength));
  EXPECT_TRUE(family13.GetCommandLength(Bytes(marker), 13, 3, dwLength));
  EXPECT_EQ(13u, dwLength);
  EXPECT_TRUE(family13.GetCommandLength(Bytes("~HS"), 3, 20, dwLength));
  EXPECT_EQ(3u, dwLength);
}

TEST(ParseHandler, GetNumberFromBufferReadsLikeAtoi) {
  // The data is 29 bytes long: "  -12x+7abc", 16 zeros, then "42".
  const std::string data = "  -12x+7abc" + std::string(16, '0') + "42";
  const DWORD dwSize = static_cast<DWORD>(data.size());
  struct TCase {
    DWORD dwOffset;
    int nCount;
    bool bResult;
    int nValue;  // 555: left unchanged
  };
  const TCase aCases[] = {
      {0, 6, true, -12},  {6, 2, true, 7},       {8, 3, true, 0},    {0, 0, true, 0},
      {11, 18, true, 42}, {dwSize - 2, 2, true, 42}, {dwSize - 2, 3, false, 555}, {0, 19, false, 555},
      {0, -1, false, 555}, {0xFFFFFFFF, 2, false, 555},
  };
  for (const TCase& c : aCases) {
    int nValue = 555;
    EXPECT_EQ(c.bResult, TParseHandler::GetNumberFromBuffer(Bytes(data), dwSize, c.dwOffset, c.nCount, nValue))
        << c.dwOffset << " " << c.nCount;
    EXPECT_EQ(c.nValue, nValue) << c.dwOffset << " " << c.nCount;
  }
}

}  // namespace
