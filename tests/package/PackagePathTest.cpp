// The package's rules for names and folders: which archive names stay inside their folder, how
// paths are cut and folders created, and the private temporary folder's name and removal.

#include "FileSystem.h"
#include "PackageFiles.h"
#include "SevenZipArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>

namespace {

// Separators of either kind, dots inside names and a leading "./" stay inside. Any ".." component,
// a rooted path, a drive letter with or without a backslash, and a colon that would name a stream
// are all refused.
TEST(StaysInsideFolder, RefusesNamesThatLeaveTheFolder) {
  struct TCase {
    const wchar_t* pName;
    bool bInside;
  };
  const TCase cases[] = {
      {L"readme.txt", true},
      {L"drivers/x64/driver.inf", true},
      {L"drivers\\x64\\driver.inf", true},
      {L".hidden", true},
      {L"a..b/c...d", true},
      {L"./readme.txt", true},
      {L"../evil.txt", false},
      {L"..\\evil.txt", false},
      {L"drivers/../../evil.txt", false},
      {L"drivers\\..\\readme.txt", false},
      {L"drivers/..", false},
      {L"/etc/evil", false},
      {L"\\Windows\\evil.dll", false},
      {L"C:evil.txt", false},
      {L"C:\\evil.txt", false},
      {L"readme.txt:stream", false},
      // Windows drops trailing dots and spaces from a component: these are ".." to it.
      {L".../evil.txt", false},
      {L".. /evil.txt", false},
  };
  for (const TCase& test : cases) {
    // The wide name goes through std::filesystem::path so the failure message can print it as
    // narrow text.
    EXPECT_EQ(test.bInside, StaysInsideFolder(test.pName)) << std::filesystem::path(test.pName).string();
  }
}

// "C:\\Drivers/sub\\Sentravo.exe" is cut at its last backslash and keeps the slash before it.
// "C:Sentravo.exe" keeps "C:", a bare name gives the empty string, and a UNC path keeps its server
// and share.
TEST(PathBeforeLastSeparator, CutsAtTheLastBackslashElseSlashElseAfterTheColon) {
  struct TCase {
    const wchar_t* pPath;
    const wchar_t* pFolder;
  };
  const TCase cases[] = {
      {L"C:\\Drivers\\Sentravo.exe", L"C:\\Drivers"},
      {L"C:\\Drivers/sub\\Sentravo.exe", L"C:\\Drivers/sub"},
      {L"Drivers/Sentravo.exe", L"Drivers"},
      {L"C:Sentravo.exe", L"C:"},
      {L"Sentravo.exe", L""},
      {L"\\\\server\\share\\Sentravo.exe", L"\\\\server\\share"},
  };
  for (const TCase& test : cases) EXPECT_EQ(test.pFolder, PathBeforeLastSeparator(test.pPath));
}

TEST(CreateDirectoryPath, CreatesEveryFolderOfThePath) {
  const std::wstring strWork = FreshTestFolder();
  // The second path mixes both separators and ends in one, yet both calls must make every folder
  // of their chain.
  CreateDirectoryPath(strWork + L"\\a\\b\\c");
  CreateDirectoryPath(strWork + L"\\x/y\\");
  EXPECT_TRUE(IsExistingFolder((strWork + L"\\a\\b\\c").c_str()));
  EXPECT_TRUE(IsExistingFolder((strWork + L"\\x\\y").c_str()));
  // A file in the way is left for whoever writes there to find.
  WriteBytes(strWork + L"\\file", {1});
  // The call reports nothing; with the file in the way, sub is simply not created.
  CreateDirectoryPath(strWork + L"\\file\\sub");
  EXPECT_FALSE(IsExistingFolder((strWork + L"\\file\\sub").c_str()));
}

// "zk", eight digits and the trailing backslash add exactly 11 characters to the temporary path.
// Each digit must be hexadecimal and not lower-case.
bool IsTempFolderName(const std::wstring& strPath, const std::wstring& strTempPath) {
  if (strPath.size() != strTempPath.size() + 11 || strPath.compare(0, strTempPath.size(), strTempPath) != 0) return false;
  if (strPath.compare(strTempPath.size(), 2, L"zk") != 0 || strPath.back() != L'\\') return false;
  for (size_t i = strTempPath.size() + 2; i < strPath.size() - 1; ++i) {
    if (!iswxdigit(strPath[i]) || iswlower(strPath[i])) return false;
  }
  return true;
}

TEST(TempFolder, TakesTheNextNameWhenOneIsTaken) {
  const std::wstring strTempPath = FreshTestFolder() + L"\\";
  // The seed is written as eight upper-case hexadecimal digits, zero-padded: 0x1A2B3C gives
  // "zk001A2B3C".
  EXPECT_EQ(strTempPath + L"zk001A2B3C", TempFolderName(strTempPath, 0x1A2B3C));
  EXPECT_EQ(strTempPath + L"zkFFFFFFFF", TempFolderName(strTempPath, 0xFFFFFFFF));

  // Making the seed's own folder first forces CreateTempFolder to take another name, which must
  // still have the same form and end with a backslash.
  CreateDirectoryW(TempFolderName(strTempPath, 0xABCDEF01).c_str(), nullptr);
  std::wstring strFolder;
  ASSERT_TRUE(CreateTempFolder(strTempPath, 0xABCDEF01, strFolder));
  EXPECT_NE(TempFolderName(strTempPath, 0xABCDEF01) + L"\\", strFolder);
  EXPECT_TRUE(IsTempFolderName(strFolder, strTempPath)) << std::filesystem::path(strFolder).string();
  EXPECT_TRUE(IsExistingFolder(strFolder.c_str()));

  std::wstring strNoFolder;
  // A temporary path whose folder does not exist yields no folder at all.
  EXPECT_FALSE(CreateTempFolder(strTempPath + L"missing\\", TempFolderSeed(), strNoFolder));
}

TEST(TempFolder, IsRemovedWithEverythingInIt) {
  const std::wstring strTempPath = FreshTestFolder() + L"\\";
  std::wstring strFolder;
  ASSERT_TRUE(CreateTempFolder(strTempPath, TempFolderSeed(), strFolder));
  CreateDirectoryPath(strFolder + L"sub\\deeper");
  WriteBytes(strFolder + L"ZKCore.dll", {1, 2, 3});
  WriteBytes(strFolder + L"sub\\deeper\\locked.dat", {4});
  // The read-only file two levels down must not stop the removal.
  SetFileAttributesW((strFolder + L"sub\\deeper\\locked.dat").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(DWORD(ERROR_SUCCESS), RemoveTempFolder(strFolder));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(strFolder.c_str()));
  // Removing the folder a second time returns an error code instead of success.
  EXPECT_NE(DWORD(ERROR_SUCCESS), RemoveTempFolder(strFolder));
}

}  // namespace
