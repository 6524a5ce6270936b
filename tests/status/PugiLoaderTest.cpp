// The translation file loader: each form the driver may deliver, and every way a damaged, truncated
// or wrongly keyed file is refused, with the message that names the file.

#include "Exception.h"
#include "PugiLoader.h"
#include "TranslationFixtures.h"
#include "TranslationWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A single German element with one text, written in each file form by the tests below.
const std::string DOCUMENT = MakeTranslationXml({{L"German", {{L"Paper out", L"Papier leer"}}}});

// Narrows each wide character to a char, to build the expected messages that contain the path.
std::string Narrow(const std::wstring& strPath) { return std::string(strPath.begin(), strPath.end()); }

// The first Text element's translation, as the translator reads it.
std::wstring FirstText(const TLoadedDocument& loaded) {
  // When no Text element matches, pugixml yields empty nodes and get() returns an empty string, so
  // the comparison fails without a crash.
  return loaded.m_pDocument->select_node(L"//Root/Translation/Text").node().text().get();
}

// Where the loader's exception was raised, and its message.
struct TFailure {
  DWORD dwLine;
  std::string strMessage;
  std::string strFunction;
};

// The loader's exception from f; a failed expectation when it throws none.
TFailure FailureOf(const std::function<void()>& f) {
  // Only CException is caught; any other exception leaves FailureOf and fails the test through
  // gtest.
  try {
    f();
  } catch (const CException& e) {
    // Every exception checked by these tests must name "loader" as its file.
    EXPECT_STREQ("loader", e.GetFile());
    return {e.GetLine(), e.GetMessage(), e.GetFunction()};
  }
  ADD_FAILURE() << "no exception";
  return {};
}

TEST(PugiLoader, Crc16IsCcittFalse) {
  const char szCheck[] = "123456789";
  // 0x29B1 is the known check value of this CRC for "123456789". Empty input leaves the initial
  // value 0xFFFF unchanged.
  EXPECT_EQ(0x29B1, Crc16CcittFalse(reinterpret_cast<const BYTE*>(szCheck), 9));
  EXPECT_EQ(0xFFFF, Crc16CcittFalse(nullptr, 0));
}

TEST(PugiLoader, ReadsEveryFormItIsAskedFor) {
  const std::wstring strPath = TestFilePath(L".trans");
  const CTranslationWriter writer;
  struct TCase {
    const char* pszForm;
    std::string strFile;
    bool bDebugXml;
  };
  // Compressed files are read without the debug flag. Plain XML and legacy files need it, because
  // without it only the compressed form is tried, as the next test shows.
  const TCase aCases[] = {
      {"compressed, level 1", writer.Compressed(DOCUMENT, 1), false},
      {"compressed, level 2", writer.Compressed(DOCUMENT, 2), false},
      {"compressed, debug", writer.Compressed(DOCUMENT), true},
      {"plain XML, debug", DOCUMENT, true},
      {"legacy, debug", writer.Legacy(DOCUMENT), true},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszForm);
    ASSERT_TRUE(WriteTranslationFile(strPath, c.strFile));
    // Turning verification on must not change the result for any form.
    for (bool bVerify : {false, true}) {
      // The debug path prints a message for each form it tries before the one that loads, so
      // output is captured and dropped.
      testing::internal::CaptureStdout();
      TLoadedDocument loaded = CPugiLoader(bVerify, c.bDebugXml).Load(strPath.c_str());
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(L"Papier leer", FirstText(loaded));
    }
  }
}

TEST(PugiLoader, WithoutTheDebugFlagOnlyTheCompressedFormIsTried) {
  const std::wstring strPath = TestFilePath(L".trans");
  for (const std::string& strFile : {CTranslationWriter().Legacy(DOCUMENT), DOCUMENT}) {
    ASSERT_TRUE(WriteTranslationFile(strPath, strFile));
    testing::internal::CaptureStdout();
    // FailureOf swallows the exception; only the printed message is checked here.
    FailureOf([&] { CPugiLoader(false, false).Load(strPath.c_str()); });
    EXPECT_EQ("Failed loading compressed pif to memory: " + Narrow(strPath) + "\n",
              testing::internal::GetCapturedStdout());
  }
}

TEST(PugiLoader, WithTheDebugFlagEachFailedFormIsReportedAndTheLegacyFailureThrown) {
  const std::wstring strPath = TestFilePath(L".trans");
  ASSERT_TRUE(WriteTranslationFile(strPath, "no form at all"));
  testing::internal::CaptureStdout();
  // The three messages appear in the order the forms are tried: debug XML, compressed, legacy. The
  // exception that comes out is the legacy loader's.
  TFailure failure = FailureOf([&] { CPugiLoader(false, true).Load(strPath.c_str()); });
  EXPECT_EQ("Failed loading debug xml pif to memory: " + Narrow(strPath) +
                "\nFailed loading compressed pif to memory: " + Narrow(strPath) +
                "\nFailed loading legacy pif to memory: " + Narrow(strPath) + "\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("CPugiLoader::LoadFileLegacy", failure.strFunction);
  // The legacy loader fails where a missing byte-order mark is reported (see
  // DamagedLegacyFilesAreRefused).
  EXPECT_EQ(293u, failure.dwLine);
}

TEST(PugiLoader, DamagedCompressedFilesAreRefused) {
  const std::wstring strPath = TestFilePath(L".trans");
  const std::string strPathText = Narrow(strPath);
  const CTranslationWriter writer;
  TTranslationKeys otherKeys = DefaultTranslationKeys();
  // Rotating by one character keeps the key's length and characters but changes their order.
  std::rotate(otherKeys.m_aCompressed.begin(), otherKeys.m_aCompressed.begin() + 1, otherKeys.m_aCompressed.end());
  const std::string strGood = writer.Compressed(DOCUMENT);
  // A bare compressed block of DOCUMENT, used to build files whose stored size the test chooses.
  const std::string strBlock = CTranslationWriter::FastLzBlock(DOCUMENT, 1);
  // Drops the first three bytes, the UTF-8 byte-order mark that the other cases write explicitly
  // as "\xEF\xBB\xBF".
  const std::string strNoBom = DOCUMENT.substr(3);
  const std::string strDecompressFailed = "File '" + strPathText + "' decompress failed";
  // The size field that makes a file of a 5-byte block exactly 50 times its size. The block is a
  // run of four literal bytes.
  const int32_t nFiftyTimes = 50 * (4 + 5);
  struct TCase {
    const char* pszCase;
    std::string strFile;
    DWORD dwLine;
    std::string strMessage;  // how the message begins
  };
  // The file is 4 size bytes plus the 5-byte block, 9 bytes in all, so nFiftyTimes is 450. That
  // size is refused where 0 and negative sizes are. 449 passes that check, decompresses to 4 bytes
  // and is refused with "(got 4, should be 449)". A size one above the real length reports both
  // numbers; one below fails elsewhere without them.
  const TCase aCases[] = {
      {"wrongly keyed", CTranslationWriter(otherKeys).Compressed(DOCUMENT), 232, strDecompressFailed},
      {"truncated", strGood.substr(0, strGood.size() / 2), 0, strDecompressFailed},  // 246 or 247
      {"cut in its size field", strGood.substr(0, 3), 232, strDecompressFailed},
      {"size field only", strGood.substr(0, 4), 232, strDecompressFailed},
      {"stored size 0", writer.CompressedFile(0, strBlock), 232, strDecompressFailed},
      {"stored size negative", writer.CompressedFile(-5, strBlock), 232, strDecompressFailed},
      {"stored size 50 times the file", writer.CompressedFile(nFiftyTimes, "\x03" "abcd"), 232, strDecompressFailed},
      {"stored size one less", writer.CompressedFile(nFiftyTimes - 1, "\x03" "abcd"), 247,
       strDecompressFailed + " (got 4, should be 449)"},
      {"stored size too large", writer.CompressedFile(static_cast<int32_t>(DOCUMENT.size() + 1), strBlock), 247,
       strDecompressFailed + " (got " + std::to_string(DOCUMENT.size()) + ", should be " +
           std::to_string(DOCUMENT.size() + 1) + ")"},
      {"stored size too small", writer.CompressedFile(static_cast<int32_t>(DOCUMENT.size() - 1), strBlock), 246,
       strDecompressFailed},
      {"unknown level", writer.CompressedFile(10, "\xE0" "abcdefghij"), 246, strDecompressFailed},
      {"no byte-order mark", writer.Compressed(strNoBom), 251,
       "File " + strPathText + " should be in UTF-8 encoding!"},
      {"no root element", writer.Compressed("\xEF\xBB\xBF<!-- nothing -->"), 154,
       "Load of '" + strPathText + "' failed: Could not determine root tag"},
      {"malformed", writer.Compressed("\xEF\xBB\xBF<Root><Translation></Root>"), 149,
       "Load of '" + strPathText + "' failed: 14 (Start-end tags mismatch)"},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    ASSERT_TRUE(WriteTranslationFile(strPath, c.strFile));
    TFailure failure = FailureOf([&] { CPugiLoader(false, false).LoadFileCompressed(strPath.c_str()); });
    // A dwLine of 0 skips the location check, which only the truncated case needs.
    if (c.dwLine != 0) {
      EXPECT_EQ(c.dwLine, failure.dwLine);
    }
    // Only the beginning of the message is compared; whatever the loader appends after it is
    // ignored.
    EXPECT_EQ(c.strMessage, failure.strMessage.substr(0, c.strMessage.size()));
  }
}

TEST(PugiLoader, LegacySignatureIsCheckedOnlyWhenAskedFor) {
  const std::wstring strPath = TestFilePath(L".trans");
  const std::string strWrongSignature = "Wrong signature in file " + Narrow(strPath);
  const CTranslationWriter writer;
  struct TCase {
    ESignature eSignature;
    bool bLoadsWhenVerified;
  };
  // Without verification all three signatures load; with it only the correct one does.
  const TCase aCases[] = {
      {ESignature::CORRECT, true},
      {ESignature::WRONG_CRC, false},
      {ESignature::LOWER_CASE_DIGITS, false},
  };
  // A CRC of digits only reads the same in both cases: a line feed more changes it.
  std::string strDocument = DOCUMENT;
  while (writer.Legacy(strDocument, ESignature::LOWER_CASE_DIGITS) == writer.Legacy(strDocument)) strDocument += "\n";
  for (const TCase& c : aCases) {
    // The enum value, as a number, names the case in failure output.
    SCOPED_TRACE(static_cast<int>(c.eSignature));
    ASSERT_TRUE(WriteTranslationFile(strPath, writer.Legacy(strDocument, c.eSignature)));
    EXPECT_EQ(L"Papier leer", FirstText(CPugiLoader(false, false).LoadFileLegacy(strPath.c_str())));
    if (c.bLoadsWhenVerified) {
      EXPECT_EQ(L"Papier leer", FirstText(CPugiLoader(true, false).LoadFileLegacy(strPath.c_str())));
    } else {
      TFailure failure = FailureOf([&] { CPugiLoader(true, false).LoadFileLegacy(strPath.c_str()); });
      EXPECT_EQ(311u, failure.dwLine);
      EXPECT_EQ(strWrongSignature, failure.strMessage);
    }
  }
}

TEST(PugiLoader, DamagedLegacyFilesAreRefused) {
  const std::wstring strPath = TestFilePath(L".trans");
  const std::string strWrongSignature = "Wrong signature in file " + Narrow(strPath);
  const CTranslationWriter writer;
  TTranslationKeys otherKeys = DefaultTranslationKeys();
  // Flipping the lowest bit of the first legacy key byte gives a key that differs by one bit.
  otherKeys.m_aLegacy[0] ^= 0x01;
  struct TCase {
    const char* pszCase;
    std::string strFile;
    DWORD dwLine;
    std::string strMessage;
  };
  // A missing byte-order mark is caught first. Every signature fault, whether missing, cut short
  // or wrongly keyed, fails at one place with the same message.
  const TCase aCases[] = {
      {"no byte-order mark", writer.LegacyFile("<Root/>PIF:0x0000  "), 293,
       "File " + Narrow(strPath) + " should be in UTF-8 encoding!"},
      {"no signature", writer.LegacyFile("\xEF\xBB\xBF<Root/>"), 300, strWrongSignature},
      {"nothing behind the field", writer.LegacyFile("\xEF\xBB\xBF<Root/>PIF:0x1234ab"), 300, strWrongSignature},
      {"wrongly keyed", CTranslationWriter(otherKeys).Legacy(DOCUMENT), 300, strWrongSignature},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    ASSERT_TRUE(WriteTranslationFile(strPath, c.strFile));
    TFailure failure = FailureOf([&] { CPugiLoader(false, false).LoadFileLegacy(strPath.c_str()); });
    EXPECT_EQ(c.dwLine, failure.dwLine);
    EXPECT_EQ(c.strMessage, failure.strMessage);
  }
  // One character behind the field is enough; the field never reaches the parser.
  ASSERT_TRUE(WriteTranslationFile(strPath, writer.LegacyFile("\xEF\xBB\xBF<Root>[PIF:0x1234ab]</Root>")));
  TLoadedDocument loaded = CPugiLoader(false, false).LoadFileLegacy(strPath.c_str());
  // The field's twelve characters become twelve spaces inside the element text, so the brackets
  // around it stay where they were.
  EXPECT_STREQ(L"[            ]", loaded.m_pDocument->child(L"Root").text().get());
}

TEST(PugiLoader, MissingAndEmptyFiles) {
  const std::wstring strPath = TestFilePath(L".trans");
  // The path is expected not to exist yet, so opening fails.
  TFailure failure = FailureOf([&] { CPugiLoader(false, false).ReadFileToMemory(strPath.c_str()); });
  EXPECT_EQ(164u, failure.dwLine);
  EXPECT_EQ("Opening of '" + Narrow(strPath) + "' failed", failure.strMessage);
  EXPECT_EQ("CPugiLoader::ReadFileToMemory", failure.strFunction);

  ASSERT_TRUE(WriteTranslationFile(strPath, ""));
  // An empty file reads without error into a zero-length buffer. The compressed loader then
  // refuses it where a short size field fails, and the legacy loader where a missing byte-order
  // mark does.
  TFileBuffer empty = CPugiLoader(false, false).ReadFileToMemory(strPath.c_str());
  EXPECT_EQ(0u, empty.m_cbData);
  EXPECT_EQ(232u, FailureOf([&] { CPugiLoader(false, false).LoadFileCompressed(strPath.c_str()); }).dwLine);
  EXPECT_EQ(293u, FailureOf([&] { CPugiLoader(false, false).LoadFileLegacy(strPath.c_str()); }).dwLine);
}

}  // namespace
