// Damaged packages under Wine: each gives its message and exit code, and writes nothing outside
// its folders. (A file without "MZ" or with its PE header out of reach is refused by the Windows
// loader before the package could look: those are read by the header tests.)

#include "OverlayHeader.h"
#include "PackageRun.h"
#include "SevenZipArchive.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

const std::wstring CORRUPTED_DATA =
    L"Fatal Error\r\nThis program has got corrupted internal data: it will exit. Please obtain a new copy.";
const std::wstring CANNOT_CREATE_RUNTIME = L"Fatal Error\r\nCannot create temporary runtime: the program will exit.";
const std::wstring CANNOT_CREATE_FOLDER = L"Fatal Error\r\nCannot create temporary folder: the program will exit.";

size_t HeaderOffset() { return ReadBytes(ProgramPath()).size(); }

// The package with its header's main-archive length made from the room behind the header: the
// bytes from the end of the header to the end of the file.
TBytes WithMainArchiveLength(uint64_t (*length)(uint64_t qwRoom)) {
  TBytes package = MakePackage(L"main.7z", L"runtime.7z");
  const uint64_t qwRoom = package.size() - HeaderOffset() - sizeof(TOverlayHeader);
  PutAt(package, HeaderOffset() + offsetof(TOverlayHeader, qwMainArchiveLength), length(qwRoom));
  return package;
}

// The runtime archive with the last byte of its header changed: its start is intact, but the
// decoder cannot read it.
TBytes UnreadableRuntime() {
  TBytes runtime = TestArchive(L"runtime.7z");
  runtime.back() ^= 0x5A;
  return runtime;
}

struct TDamageCase {
  const char* pName;
  std::function<TBytes()> makePackage;
  int nExitCode;
  std::wstring strMessage;
  bool bMissingTempPath = false;
};

// Test names and failure messages show the case's name.
void PrintTo(const TDamageCase& test, std::ostream* pStream) { *pStream << test.pName; }

class DamagedPackage : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedPackage, ShowsItsMessageAndExitsWithItsCode) {
  const TDamageCase& test = GetParam();
  CPackageRun run;
  run.WritePackage(test.makePackage());
  run.SilentIntoDestination();
  if (test.bMissingTempPath) run.SetTempPath(run.Folder() + L"\\no such folder");
  run.AnswerBoxes({{IDOK, L"fatal-" + FromUtf8(test.pName), {}}});
  EXPECT_EQ(test.nExitCode, run.Run());

  ASSERT_EQ(1u, run.Boxes().size());
  EXPECT_EQ(PACKAGE_TITLE, run.Boxes()[0].strCaption);
  EXPECT_EQ(test.strMessage, run.Boxes()[0].strText);
  // Nothing was written: no temporary folder is left, nothing got out of one, and no script ran.
  EXPECT_EQ(0u, run.TempEntries());
  EXPECT_EQ((std::vector<std::wstring>{L"package.exe", L"script.txt", L"temp"}), TreeOf(run.Folder()));
}

INSTANTIATE_TEST_SUITE_P(
    Package, DamagedPackage,
    ::testing::Values(
        TDamageCase{"MainArchiveLengthZero", [] { return WithMainArchiveLength([](uint64_t) { return uint64_t(0); }); },
                    -3, CORRUPTED_DATA},
        // A length whose end wraps around, or lies beyond the file, never starts the runtime's
        // search inside the main archive.
        TDamageCase{"MainArchiveLengthLargestNumber",
                    [] { return WithMainArchiveLength([](uint64_t) { return UINT64_MAX; }); }, -3, CORRUPTED_DATA},
        TDamageCase{"MainArchiveLengthTwoToThe63",
                    [] { return WithMainArchiveLength([](uint64_t) { return uint64_t(1) << 63; }); }, -3,
                    CORRUPTED_DATA},
        TDamageCase{"MainArchiveOneByteBeyondTheFile",
                    [] { return WithMainArchiveLength([](uint64_t qwRoom) { return qwRoom + 1; }); }, -3,
                    CORRUPTED_DATA},
        // The largest length that fits leaves no room for the runtime archive.
        TDamageCase{"MainArchiveUpToTheFilesEnd",
                    [] { return WithMainArchiveLength([](uint64_t qwRoom) { return qwRoom; }); }, -3, CORRUPTED_DATA},
        TDamageCase{"PayloadEndZero",
                    [] {
                      TBytes package = MakePackage(L"main.7z", L"runtime.7z");
                      PutAt(package, HeaderOffset() + 10, uint64_t(0));
                      return package;
                    },
                    -3, CORRUPTED_DATA},
        TDamageCase{"NoRuntimeArchive",
                    [] { return MakePackage(ReadBytes(ProgramPath()), TestArchive(L"main.7z"), TBytes(4096, 0)); },
                    -3, CORRUPTED_DATA},
        TDamageCase{"RuntimeArchiveUnreadable",
                    [] { return MakePackage(ReadBytes(ProgramPath()), TestArchive(L"main.7z"), UnreadableRuntime()); },
                    -3, CORRUPTED_DATA},
        TDamageCase{"RuntimeNameLeavesTheFolder", [] { return MakePackage(L"main.7z", L"runtime-traversal.7z"); }, -3,
                    CORRUPTED_DATA},
        TDamageCase{"RuntimeNameTwice", [] { return MakePackage(L"main.7z", L"runtime-duplicate.7z"); }, -2,
                    CANNOT_CREATE_RUNTIME},
        TDamageCase{"RuntimeWithoutLibrary", [] { return MakePackage(L"main.7z", L"runtime-without-core.7z"); }, -2,
                    L"Unable to load module ZKCore"},
        TDamageCase{"TemporaryPathMissing", [] { return MakePackage(L"main.7z", L"runtime.7z"); }, -1,
                    CANNOT_CREATE_FOLDER, true}),
    [](const ::testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.pName); });

// The main archive stored without compression, with one byte of the file readme.txt changed.
TBytes MainArchiveWithCrcError() {
  TBytes archive = TestArchive(L"main-stored.7z");
  TBytes readme = ReadBytes(TestDataPath(L"input\\readme.txt"));
  auto found = std::search(archive.begin(), archive.end(), readme.begin(), readme.end());
  if (found != archive.end()) found[10] ^= 0x20;
  return archive;
}

struct TMainDamageCase {
  const char* pName;
  std::function<TBytes()> makeMainArchive;
  int nCode;
  std::wstring strMessage;
};

// Test names and failure messages show the case's name.
void PrintTo(const TMainDamageCase& test, std::ostream* pStream) { *pStream << test.pName; }

class DamagedMainArchive : public ::testing::TestWithParam<TMainDamageCase> {};

TEST_P(DamagedMainArchive, StopsWithTheDecodersMessageAndExitCode1) {
  const TMainDamageCase& test = GetParam();
  CPackageRun run;
  run.WritePackage(MakePackage(ReadBytes(ProgramPath()), test.makeMainArchive(), TestArchive(L"runtime.7z")));
  run.SilentIntoDestination();
  run.AnswerBoxes({{IDOK, L"main-archive-" + FromUtf8(test.pName), {}}, {IDOK, L"", {}}});
  EXPECT_EQ(1, run.Run());

  EXPECT_EQ((std::vector<std::wstring>{
                test.strMessage, L"The driver files could not be unpacked. Error code: " + std::to_wstring(test.nCode)}),
            run.BoxTexts());
  for (const TSeenBox& box : run.Boxes()) EXPECT_EQ(PACKAGE_TITLE, box.strCaption);
  EXPECT_EQ(std::vector<std::wstring>{L"SetVar ZKEXTERR=" + std::to_wstring(test.nCode)}, run.RecordLines(L"SetVar ZKEXTERR"));
  EXPECT_FALSE(run.InstallerStarted());
  EXPECT_EQ(0u, run.TempEntries());
  // Nothing outside the destination, and no decision asked for the crafted name.
  EXPECT_FALSE(std::filesystem::exists(run.Folder() + L"\\evil.txt"));
  for (const std::wstring& strLine : run.RecordLines(L"CheckFileProp")) {
    EXPECT_EQ(std::wstring::npos, strLine.find(L"evil")) << ToUtf8(strLine);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Package, DamagedMainArchive,
    ::testing::Values(
        TMainDamageCase{"CrcError", MainArchiveWithCrcError, 3, L"CRC error: corrupted archive"},
        TMainDamageCase{"NotAnArchive",
                        [] {
                          TBytes archive = TestArchive(L"main.7z");
                          archive[0] = 'X';
                          return archive;
                        },
                        17, L"Invalid or corrupted archive"},
        TMainDamageCase{"NameLeavesTheFolder", [] { return TestArchive(L"main-traversal.7z"); }, 11,
                        L"Error while unpacking archive"}),
    [](const ::testing::TestParamInfo<TMainDamageCase>& info) { return std::string(info.param.pName); });

TEST(DamagedMainArchive, KeepsTheFilesWrittenBeforeTheDamage) {
  CPackageRun run;
  run.WritePackage(MakePackage(ReadBytes(ProgramPath()), MainArchiveWithCrcError(), TestArchive(L"runtime.7z")));
  run.SilentIntoDestination();
  EXPECT_EQ(1, run.Run());
  // Archive order: the folders, drivers\empty.dat, drivers\x64\data.bin, drivers\x64\driver.inf,
  // readme.txt (damaged), and the rest.
  EXPECT_TRUE(ReadBytes(TestDataPath(L"input\\drivers\\x64\\driver.inf")) ==
              ReadBytes(run.Destination() + L"\\drivers\\x64\\driver.inf"));
  EXPECT_FALSE(std::filesystem::exists(run.Destination() + L"\\skipped.txt"));
}

}  // namespace
