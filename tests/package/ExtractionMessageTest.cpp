// The words the package finds for an extraction's result code.

#include "Extraction.h"

#include <gtest/gtest.h>

namespace {

// Codes 2, 3, 4, 6, 11, 16 and 17 each have their own text; every other code tried here, 1, 5 and
// a Windows error number, gets Unknown error.
TEST(ExtractionMessage, NamesTheDecodersCodesAndCallsTheRestUnknown) {
  struct TCase {
    int nCode;
    const wchar_t* pMessage;
  };
  const TCase cases[] = {
      {2, L"Memory error while decompressing archive"},
      {3, L"CRC error: corrupted archive"},
      {4, L"Archive format not supported"},
      {6, L"Unexpected end of file"},
      {11, L"Error while unpacking archive"},
      {16, L"Unexpected error in archive"},
      {17, L"Invalid or corrupted archive"},
      {1, L"Unknown error"},
      {5, L"Unknown error"},
      {ERROR_SHARING_VIOLATION, L"Unknown error"},
  };
  // EXPECT_STREQ compares the texts, not the pointers.
  for (const TCase& test : cases) EXPECT_STREQ(test.pMessage, ExtractionMessage(test.nCode)) << test.nCode;
}

}  // namespace
