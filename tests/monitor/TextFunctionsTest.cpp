// The exception type, the growable buffer and the text helpers.

#include "Exception.h"
#include "ResizeableBuffer.h"
#include "TextFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The printed line carries file, line, function and message, and shows the last error number only
// when it is non-zero; the exception's what text joins function and message with a colon and
// matches its description.
TEST(AssertOrThrow, PrintsTheTextAndThrowsTheException) {
  struct TCase {
    DWORD dwLastError;
    const char* pszPrinted;
  };
  const TCase aCases[] = {
      {5, "PortCommunicator (42): error 5: in function \"CPortWriter::Init\": Port already initialized\n"},
      {0, "PortCommunicator (42): error: in function \"CPortWriter::Init\": Port already initialized\n"},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.dwLastError);
    testing::internal::CaptureStdout();
    // Set just before the call, because the printed line reads the thread's last error, as the two
    // cases show.
    SetLastError(c.dwLastError);
    try {
      AssertOrThrow(false, "Port already initialized", "PortCommunicator", 42, "CPortWriter::Init");
      // Reached only if AssertOrThrow returned.
      ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
      EXPECT_STREQ("Port already initialized", e.GetMessage());
      EXPECT_STREQ("PortCommunicator", e.GetFile());
      EXPECT_EQ(42u, e.GetLine());
      EXPECT_STREQ("CPortWriter::Init", e.GetFunction());
      EXPECT_STREQ("CPortWriter::Init: Port already initialized", e.GetWhat());
      EXPECT_STREQ(e.GetWhat(), e.GetDescription());
    }
    EXPECT_EQ(c.pszPrinted, testing::internal::GetCapturedStdout());
  }
}

// A true condition prints nothing, throws nothing and keeps the last error that was set
// beforehand.
TEST(AssertOrThrow, TrueConditionLeavesEverythingAlone) {
  testing::internal::CaptureStdout();
  SetLastError(1234);
  EXPECT_NO_THROW(AssertOrThrow(true, "message", "file", 1, "function"));
  EXPECT_EQ(1234u, GetLastError());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(ResizeableBuffer, GrowsInWholeKilobytesWithTwoZeroBytesBehind) {
  CResizeableBuffer buffer;
  // A new buffer has 2048 bytes of capacity and no content, and two zero bytes already stand where
  // its content would end.
  EXPECT_EQ(2048, buffer.GetCapacity());
  EXPECT_EQ(0, buffer.GetSize());
  EXPECT_EQ(0, buffer.GetData()[0] | buffer.GetData()[1]);

  struct TCase {
    int nAppend;  // bytes appended to a new buffer
    int nCapacity;
  };
  // Content plus its two zero bytes decide: 2046 + 2 still fits 2048, one byte more does not.
  for (TCase c : {TCase{2046, 2048}, TCase{2047, 3072}, TCase{3000, 3072}, TCase{3070, 3072}, TCase{3071, 4096}}) {
    SCOPED_TRACE(c.nAppend);
    CResizeableBuffer grown;
    std::vector<BYTE> data(c.nAppend, 0xAB);
    // Appending in two pieces makes the one-byte append cross the limit. For example, 3070 bytes
    // plus the two zero bytes is 3072 and still fits, while 3071 bytes need 3073 and round up to
    // 4096.
    grown.Append(data.data(), c.nAppend - 1);
    grown.Append(data.data(), 1);  // growing keeps what was there
    EXPECT_EQ(c.nCapacity, grown.GetCapacity());
    ASSERT_EQ(c.nAppend, grown.GetSize());
    EXPECT_EQ(0, memcmp(data.data(), grown.GetData(), data.size()));
    EXPECT_EQ(0, grown.GetData()[c.nAppend]);
    EXPECT_EQ(0, grown.GetData()[c.nAppend + 1]);
  }
}

TEST(ResizeableBuffer, AppendsNumbersTextsAndBuffers) {
  CResizeableBuffer buffer;
  // The width counts the minus sign, so -5 in width 4 becomes -005; 12345 in width 3 is written
  // whole rather than cut; a null text appends nothing.
  buffer.AppendNumberPadded(-5, 4);
  buffer.AppendNumberPadded(12345, 3);
  buffer.AppendNumber(-17);
  buffer.AppendText("|ab");
  buffer.AppendText(nullptr);
  EXPECT_STREQ("-00512345-17|ab", reinterpret_cast<const char*>(buffer.GetData()));

  CResizeableBuffer wide;
  wide.AppendWideText(L"\u00e9x");
  wide.AppendBuffer(wide);
  // GetSize counts bytes: two wchar_t of two bytes each under Windows make 4, and appending the
  // buffer to itself doubles that to 8.
  EXPECT_EQ(8, wide.GetSize());
  EXPECT_STREQ(L"\u00e9x\u00e9x", reinterpret_cast<const wchar_t*>(wide.GetData()));
}

// Pieces are not trimmed, so the space before 217 stays; leading, doubled and trailing separators,
// empty text and null all yield no empty piece.
TEST(SplitString, DropsEmptyPieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ((V{"a", "b"}), SplitString("a;;b;", ';'));
  EXPECT_EQ((V{"abc"}), SplitString("abc", ';'));
  EXPECT_EQ((V{"856 INCHES", " 217 CENTIMETERS"}), SplitString(",856 INCHES,, 217 CENTIMETERS", ','));
  EXPECT_EQ(V{}, SplitString(";", ';'));
  EXPECT_EQ(V{}, SplitString("", ';'));
  EXPECT_EQ(V{}, SplitString(nullptr, ';'));
}

// Each comma splits, so in these cases n commas give n + 1 pieces, and empty text gives a single
// empty piece.
TEST(SplitCommaList, KeepsEmptyPieces) {
  using V = std::vector<std::string>;
  EXPECT_EQ((V{"a", "", "b", ""}), SplitCommaList("a,,b,"));
  EXPECT_EQ((V{"", ""}), SplitCommaList(","));
  EXPECT_EQ((V{""}), SplitCommaList(""));
  EXPECT_EQ((V{"12.5V"}), SplitCommaList("12.5V"));
}

TEST(Base64Encode, EncodesTheRfc4648Vectors) {
  const std::pair<const char*, const char*> aCases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& [pszInput, pszEncoded] : aCases)
    EXPECT_EQ(pszEncoded, Base64Encode(reinterpret_cast<const uint8_t*>(pszInput), strlen(pszInput))) << pszInput;
}

// Only the first n characters are read, as A5;rest shows; a lowercase f counts as 16, so 1f is
// 1*16 + 16 = 32; a count of zero or less gives 0.
TEST(HexToInt, ReadsUpperCaseDigitsAndCountsAnyOtherCharacterAs16) {
  EXPECT_EQ(31u, HexToInt("1F", 2));
  EXPECT_EQ(32u, HexToInt("1f", 2));
  EXPECT_EQ(0xA5u, HexToInt("A5;rest", 2));
  EXPECT_EQ(16u * 16 + 16, HexToInt(" G", 2));
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, HexToInt("FFFFFFFFFFFFFFFF", 16));
  EXPECT_EQ(0u, HexToInt("12", 0));
  EXPECT_EQ(0u, HexToInt("12", -1));
}

// The rank is the number of set bits at or below nLimit, and the result is table entry rank - 1; a
// rank of 0, a negative limit or a rank past the nine entries gives 128.
TEST(BitMaskToTableValue, ReturnsTheCodeOfTheBitsRank) {
  const uint16_t awTable[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
  struct TCase {
    int16_t nLimit;
    uint32_t dwMask;
    uint16_t wExpected;
  };
  const TCase aCases[] = {
      {4, 0x6, 12},         // bits 2 and 4: rank 2, entry 1
      {4, 0x7, 13},         // rank 3
      {2, 0x6, 11},         // bit 4 lies above the limit: rank 1
      {1, 0x7, 11},
      {4, 0x8, 128},        // only a bit above the limit
      {4, 0x0, 128},
      {-1, 0x7, 128},
      {0x100, 0x1FF, 19},   // nine bits: the last entry
      {0x200, 0x3FF, 128},  // ten bits: beyond the table
  };
  for (const TCase& c : aCases)
    EXPECT_EQ(c.wExpected, BitMaskToTableValue(c.nLimit, c.dwMask, awTable)) << c.nLimit << " " << c.dwMask;
}

TEST(WideStrDup, CopiesIntoNewMemory) {
  const wchar_t* pszText = L"Printer 1";
  // The copy comes back in a smart pointer to new memory, and a null text gives a null pointer.
  auto pCopy = WideStrDup(pszText);
  EXPECT_STREQ(pszText, pCopy.get());
  EXPECT_NE(pszText, pCopy.get());
  EXPECT_EQ(nullptr, WideStrDup(nullptr));
}

}  // namespace
