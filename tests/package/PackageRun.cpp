/*
 * Runs a package file as a child process under Wine and reads back what it left behind. Run writes
 * the script file afresh, then passes the script path, the installer's record path and the
 * temporary path through environment variables the package inherits. It starts the package
 * suspended so the window driver watches from the first window on, and it keeps the boxes the
 * driver saw. The reading methods parse the runtime's record, the installer's record and the
 * temporary path, so they belong after Run. The free functions list and compare folder trees.
 */
#include "PackageRun.h"

#include "Pictures.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// A package run under Wine ends within seconds; this is for one that waits for nobody.
constexpr DWORD RUN_TIMEOUT_MS = 90000;
// This is WaitForInstaller's limit for the installer's record to appear.
constexpr DWORD INSTALLER_TIMEOUT_MS = 30000;
// An installer started before the package ended has written its record within this time.
constexpr DWORD INSTALLER_START_MS = 3000;

// Polls every 100 ms and counts sleeps rather than clock time: with 3000 ms it gives up after 30
// sleeps. A file that already exists returns true without any sleep.
bool WaitForFile(const std::wstring& strPath, DWORD dwTimeoutMs) {
  for (DWORD dwWaited = 0; GetFileAttributesW(strPath.c_str()) == INVALID_FILE_ATTRIBUTES; dwWaited += 100) {
    if (dwWaited >= dwTimeoutMs) return false;
    Sleep(100);
  }
  return true;
}

// If the attributes cannot be read, the structure stays zeroed, so two missing files give equal
// times.
FILETIME LastWriteTime(const std::wstring& strPath) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(strPath.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

}  // namespace

std::wstring PictureFolder() {
  // The folder is made once per test process, on first use.
  static const std::wstring strFolder = [] {
    std::wstring strPath = WindowsPath(PACKAGE_PICTURES);
    std::filesystem::create_directories(strPath);
    return strPath;
  }();
  return strFolder;
}

CPackageRun::CPackageRun() : m_strFolder(FreshTestFolder()) {
  // Created here so that the default TMP the package receives names a folder that exists.
  CreateDirectoryW(TempFolder().c_str(), nullptr);
}

void CPackageRun::SilentIntoDestination() {
  Script(L"lock SILENT=1");
  Script(L"lock DESTPATH=" + Destination());
}

int CPackageRun::Run() {
  std::wstring strScript = m_strFolder + L"\\script.txt";
  // AppendTextLine adds to the file, so the old script is deleted and every Run writes it anew.
  // The record and picture lines come first, then the test's lines in the order given.
  DeleteFileW(strScript.c_str());
  AppendTextLine(strScript, L"log " + m_strFolder + L"\\runtime.log");
  AppendTextLine(strScript, L"shots " + PictureFolder());
  for (const std::wstring& strLine : m_vecScript) AppendTextLine(strScript, strLine);
  std::wstring strTempPath = m_strTempPath.empty() ? TempFolder() : m_strTempPath;
  // These are set in this test process, so the package inherits them. They stay set afterwards,
  // and each later Run overwrites them.
  SetEnvironmentVariableW(L"ZKCORE_SCRIPT", strScript.c_str());
  SetEnvironmentVariableW(L"HOVENOR_RECORD", (m_strFolder + L"\\installer.txt").c_str());
  SetEnvironmentVariableW(L"TMP", strTempPath.c_str());
  SetEnvironmentVariableW(L"TEMP", strTempPath.c_str());

  // The command line is kept in a separate, writable string because CreateProcessW may change the
  // buffer it receives.
  std::wstring strCommandLine = L"\"" + PackagePath() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Wine's loader now and then fails to start a process while the machine is busy (error 1359); a
  // package that cannot start fails every try.
  bool bStarted = false;
  for (int nTry = 0; nTry < 3 && !bStarted; ++nTry) {
    if (nTry > 0) Sleep(500);
    bStarted = CreateProcessW(PackagePath().c_str(), strCommandLine.data(), nullptr, nullptr, FALSE,
                              CREATE_SUSPENDED, nullptr, m_strFolder.c_str(), &startup, &process);
  }
  if (!bStarted) {
    ADD_FAILURE() << "the package did not start: error " << GetLastError();
    // -1000 matches no exit code the tests expect.
    return -1000;
  }
  // The driver watches the process before it can show anything.
  CWindowDriver driver(process.dwProcessId, m_vecAnswers, PictureFolder());
  // The thread is resumed only once the driver exists.
  ResumeThread(process.hThread);
  if (WaitForSingleObject(process.hProcess, RUN_TIMEOUT_MS) != WAIT_OBJECT_0) {
    SaveWindowPicture(GetDesktopWindow(), PictureFolder() + L"\\timeout-" + CurrentTestName() + L".png");
    // The package is killed with exit code 1000, which the caller then receives. The wait makes
    // the exit code final before it is read.
    TerminateProcess(process.hProcess, 1000);
    WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << "the package did not end; see the timeout picture";
  }
  DWORD dwExitCode = 0;
  GetExitCodeProcess(process.hProcess, &dwExitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Stop ends the watching and returns every box seen; they are kept for Boxes and BoxTexts.
  m_vecBoxes = driver.Stop();
  return static_cast<int>(dwExitCode);
}

std::vector<std::wstring> CPackageRun::BoxTexts() const {
  std::vector<std::wstring> vecTexts;
  for (const TSeenBox& box : m_vecBoxes) vecTexts.push_back(box.strText);
  return vecTexts;
}

std::vector<std::wstring> CPackageRun::RuntimeRecord() const { return ReadTextLines(m_strFolder + L"\\runtime.log"); }

std::vector<std::wstring> CPackageRun::RecordLines(const std::wstring& strPrefix) const {
  std::vector<std::wstring> vecLines;
  // The record file is read anew on each call; a line shorter than the prefix simply does not
  // match.
  for (const std::wstring& strLine : RuntimeRecord()) {
    if (strLine.compare(0, strPrefix.size(), strPrefix) == 0) vecLines.push_back(strLine);
  }
  return vecLines;
}

bool CPackageRun::InstallerStarted() const { return WaitForFile(m_strFolder + L"\\installer.txt", INSTALLER_START_MS); }

std::optional<TInstallerRecord> CPackageRun::WaitForInstaller() const {
  std::wstring strRecord = m_strFolder + L"\\installer.txt";
  if (!WaitForFile(strRecord, INSTALLER_TIMEOUT_MS)) return std::nullopt;
  TInstallerRecord record;
  // Each line is split at its first '='. A line without '=' becomes a key with an empty value,
  // unknown keys are ignored, and a repeated key keeps its last value. A show value that is not a
  // number gives 0.
  for (const std::wstring& strLine : ReadTextLines(strRecord)) {
    size_t nEquals = strLine.find(L'=');
    std::wstring strKey = strLine.substr(0, nEquals);
    std::wstring strValue = nEquals == std::wstring::npos ? L"" : strLine.substr(nEquals + 1);
    if (strKey == L"program") record.strProgram = strValue;
    if (strKey == L"directory") record.strDirectory = strValue;
    if (strKey == L"commandline") record.strCommandLine = strValue;
    if (strKey == L"show") record.nShowMode = _wtoi(strValue.c_str());
  }
  return record;
}

size_t CPackageRun::TempEntries() const {
  std::wstring strTempPath = m_strTempPath.empty() ? TempFolder() : m_strTempPath;
  std::error_code error;
  // A missing or unreadable folder counts as 0 entries; only the folder's direct entries are
  // counted.
  auto entries = std::filesystem::directory_iterator(strTempPath, error);
  return error ? 0 : size_t(std::distance(begin(entries), end(entries)));
}

std::vector<std::wstring> TreeOf(const std::wstring& strFolder) {
  std::vector<std::wstring> vecEntries;
  std::error_code error;
  // With the error_code form, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(strFolder, error)) {
    vecEntries.push_back(std::filesystem::relative(entry.path(), strFolder).wstring());
  }
  std::sort(vecEntries.begin(), vecEntries.end());
  return vecEntries;
}

std::vector<std::wstring> FilesOf(const std::wstring& strFolder) {
  std::vector<std::wstring> vecFiles = TreeOf(strFolder);
  // Each entry is checked on disk, so a folder is recognised only while it still exists.
  std::erase_if(vecFiles, [&](const std::wstring& strEntry) { return std::filesystem::is_directory(strFolder + L"\\" + strEntry); });
  return vecFiles;
}

void ExpectSameFiles(const std::wstring& strInput, const std::wstring& strDestination) {
  std::vector<std::wstring> vecInput = FilesOf(strInput);
  // ASSERT_EQ returns from this function at once, so contents are compared only when both folders
  // hold the same file names.
  ASSERT_EQ(vecInput, FilesOf(strDestination));
  for (const std::wstring& strFile : vecInput) {
    std::wstring strSource = strInput + L"\\" + strFile;
    std::wstring strCopy = strDestination + L"\\" + strFile;
    EXPECT_TRUE(ReadBytes(strSource) == ReadBytes(strCopy)) << ToUtf8(strFile);
    FILETIME source = LastWriteTime(strSource);
    FILETIME copy = LastWriteTime(strCopy);
    // Both halves of the write time must match exactly.
    EXPECT_TRUE(source.dwLowDateTime == copy.dwLowDateTime && source.dwHighDateTime == copy.dwHighDateTime)
        << ToUtf8(strFile);
  }
}
