/*
 * Checks that TextToDouble, TextToInt64 and TextToInt read the leading number of a text as
 * std::stod, std::stoll and std::stoi do. It also checks that each failure throws an exception
 * whose what() text names that conversion and says whether the text was invalid or out of range.
 */
#include "xml/NumberText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Runs convert and returns the what() text of any std::exception it throws, or an empty string
// when it returns normally, so a conversion that wrongly succeeds fails the comparison.
template <class F>
std::string FailureText(F convert) {
  try {
    convert();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(NumberText, ReadsTheLeadingNumberAsTheStandardConversionsDo) {
  // Leading spaces are skipped and text after the number is ignored: "  12.5 mm" gives 12.5 and
  // "-42abc" gives -42.
  EXPECT_DOUBLE_EQ(12.5, TextToDouble("  12.5 mm"));
  EXPECT_DOUBLE_EQ(-3.0, TextToDouble("-3"));
  EXPECT_EQ(0x18, TextToInt64("18", 16));
  EXPECT_EQ(-42, TextToInt64("-42abc"));
  EXPECT_EQ(7, TextToInt(" 7"));
}

TEST(NumberText, FailuresCarryTheTextsARepliesEntryShows) {
  EXPECT_EQ("invalid stod argument", FailureText([] { TextToDouble("abc"); }));
  EXPECT_EQ("invalid stod argument", FailureText([] { TextToDouble(""); }));
  EXPECT_EQ("stod argument out of range", FailureText([] { TextToDouble("1e999"); }));
  // Infinity and NaN texts count as out of range here, so only finite values come back.
  EXPECT_EQ("stod argument out of range", FailureText([] { TextToDouble("inf"); }));
  EXPECT_EQ("stod argument out of range", FailureText([] { TextToDouble("nan"); }));
  EXPECT_EQ("invalid stoll argument", FailureText([] { TextToInt64("x", 16); }));
  // Seventeen hex digits need more than 64 bits, so this is out of range rather than invalid.
  EXPECT_EQ("stoll argument out of range", FailureText([] { TextToInt64("1FFFFFFFFFFFFFFFF", 16); }));
  EXPECT_EQ("invalid stoi argument", FailureText([] { TextToInt("-"); }));
  EXPECT_EQ("stoi argument out of range", FailureText([] { TextToInt("2147483648"); }));
}

}  // namespace
