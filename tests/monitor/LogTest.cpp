// The handler log: its files, their names and its line format, with real files below the log root.

#include "Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opened in binary mode so the CR LF line ends reach ReadLogTexts unchanged; a file that cannot be
// opened reads as an empty string.
std::string ReadWholeFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The counter file holds a raw DWORD in host byte order; a missing file or one shorter than four
// bytes reads as 0, and any bytes after the first four are ignored.
DWORD ReadCounter(const fs::path& path) {
  std::string strCounter = ReadWholeFile(path);
  DWORD dwCounter = 0;
  if (strCounter.size() >= sizeof(dwCounter)) memcpy(&dwCounter, strCounter.data(), sizeof(dwCounter));
  return dwCounter;
}

// The texts of the main log's lines, after checking that every line is "[hh:mm:ss:mmm] text" CR LF.
std::vector<std::string> ReadLogTexts(const fs::path& path) {
  // Built once because it is static; group 1 captures the text after the time stamp and its blank.
  static const std::regex lineFormat(R"(\[\d\d:\d\d:\d\d:\d\d\d\] (.*))");
  std::string strLog = ReadWholeFile(path);
  std::vector<std::string> vecTexts;
  size_t nStart = 0;
  // Splits at each CR LF and resumes two bytes past it; text after the last CR LF is not returned
  // here but is caught by the size check below.
  for (size_t nEnd; (nEnd = strLog.find("\r\n", nStart)) != std::string::npos; nStart = nEnd + 2) {
    std::smatch match;
    std::string strLine = strLog.substr(nStart, nEnd - nStart);
    EXPECT_TRUE(std::regex_match(strLine, match, lineFormat)) << strLine;
    // A failed regex_match leaves the match empty, so the whole line is stored instead and the
    // vector comparison shows it.
    vecTexts.push_back(match.size() > 1 ? match[1].str() : strLine);
  }
  // nStart reaches the size only if the file is empty or ends in CR LF.
  EXPECT_EQ(strLog.size(), nStart) << "the log ends inside a line";
  return vecTexts;
}

// Calls each writer once so a test can check that none of them creates a file or folder;
// StartStreamFile comes before AppendStreamData as in normal use.
void CallEveryWriter(TLog& log) {
  const BYTE abData[] = {1, 2, 3};
  log.Log("text");
  log.LogValue("name", 1);
  log.LogWideValue("name", L"text");
  log.LogReadData("text");
  log.LogEnd();
  log.LogDataToPrinter(abData, sizeof(abData));
  log.LogDataFromPrinter(abData, sizeof(abData));
  log.StartStreamFile();
  log.AppendStreamData(abData, sizeof(abData));
  log.WriteTimeStamp();
  log.WriteLogFile(abData, sizeof(abData));
}

// Every test logs into a folder of its own below the log root, which it removes afterwards.
class LogTest : public testing::Test {
protected:
  void SetUp() override {
    std::wstring strAppData;
    ASSERT_TRUE(GetCommonAppDataFolder(strAppData));
    m_strName = L"LogTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    m_top = fs::path(strAppData) / L"Drivers" / L"Logs" / m_strName;
    m_log.SetPrinterName(L"Line 1: A/B");
  }
  // Logging is switched off before the folder goes, and the error_code overload keeps a failed
  // removal from throwing out of TearDown.
  void TearDown() override {
    m_log.DisableLogging();
    std::error_code error;
    fs::remove_all(m_top, error);
  }
  // The folder of the test's printer for a folder name that the settings record gave.
  fs::path PrinterFolder(const std::wstring& strBelowTop = L"") const {
    return (strBelowTop.empty() ? m_top : m_top / strBelowTop) / L"Line 1_ A_B";
  }

  std::wstring m_strName;
  fs::path m_top;
  TLog m_log;
};

TEST_F(LogTest, WritesNothingWhileLoggingIsOff) {
  CallEveryWriter(m_log);  // never switched on: no folder is known
  EXPECT_FALSE(m_log.IsLoggingEnabled());

  // Any drive letter is accepted and ignored, so "D:\\" still lands below the log root.
  m_log.EnableLogging((L"D:\\" + m_strName).c_str());
  EXPECT_TRUE(m_log.IsLoggingEnabled());
  m_log.DisableLogging();
  EXPECT_FALSE(m_log.IsLoggingEnabled());
  // Removes what EnableLogging created, so the check below sees any folder a writer makes again.
  fs::remove_all(m_top);
  CallEveryWriter(m_log);  // switched off again: the folders are known but stay untouched
  EXPECT_FALSE(fs::exists(m_top));
}

TEST_F(LogTest, MainLogLinesAreTimeStampedText) {
  m_log.EnableLogging((L"D:\\" + m_strName).c_str());
  m_log.Log("Hello");
  // A null text still writes a line, with empty text.
  m_log.Log(nullptr);
  m_log.LogValue("Value", -1);
  // The TRUE argument selects hexadecimal: -1 is written as ffffffff and 255 as ff.
  m_log.LogValue("Value", -1, 0, TRUE);
  m_log.LogValue("Value", 255, 0, TRUE);
  // A null name writes no line; the expected list has nothing for it, nor for the null wide value
  // below.
  m_log.LogValue(nullptr, 5);
  m_log.LogWideValue("Wide", L"Text");
  m_log.LogWideValue("Wide", nullptr);
  m_log.LogReadData("ABC");
  m_log.LogEnd();
  // WriteTimeStamp writes only the stamp, and WriteLogFile's raw bytes with their own CR LF
  // complete that line as "Own line".
  m_log.WriteTimeStamp();
  m_log.WriteLogFile("Own line\r\n", 10);
  m_log.DisableLogging();

  fs::path printerFolder = PrinterFolder();
  std::string strDump = (printerFolder / L"PrintStreams" / L"00000000000.prn").string();
  // The first line is written by EnableLogging itself and names stream dump 0, whose file name has
  // eleven digits.
  std::vector<std::string> vecExpected = {"Stream data:  = " + strDump,
                                          "Hello",
                                          "",
                                          "Value = -1",
                                          "Value = ffffffff",
                                          "Value = ff",
                                          "Wide = Text",
                                          "Read Data = ABC",
                                          "<End>",
                                          "Own line"};
  EXPECT_EQ(vecExpected, ReadLogTexts(printerFolder / L"main.log"));
  // EnableLogging also creates the folder for communication dumps.
  EXPECT_TRUE(fs::is_directory(printerFolder / L"CommunicationData"));
}

TEST_F(LogTest, PrintStreamDumpsAreNumberedByTheCounterFile) {
  m_log.EnableLogging((L"D:\\" + m_strName).c_str());
  fs::path streams = PrinterFolder() / L"PrintStreams";
  fs::path counter = streams / L"counter.tmp";
  // The counter holds the number of the next dump, so it already reads 1 while dump 0 is the
  // current one.
  EXPECT_EQ(1u, ReadCounter(counter));  // no counter yet: dump 0
  m_log.AppendStreamData(reinterpret_cast<const BYTE*>("abc"), 3);
  m_log.AppendStreamData(reinterpret_cast<const BYTE*>("def"), 3);
  // Appends go to the same dump until StartStreamFile moves on.
  EXPECT_EQ("abcdef", ReadWholeFile(streams / L"00000000000.prn"));

  m_log.StartStreamFile();
  EXPECT_EQ(2u, ReadCounter(counter));
  m_log.AppendStreamData(reinterpret_cast<const BYTE*>("x"), 1);
  EXPECT_EQ("x", ReadWholeFile(streams / L"00000000001.prn"));

  // The counter wraps at 0x7FFFFFFF to dump 0 again.
  DWORD dwLast = 0x7FFFFFFF;
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // StartStreamFile reads it.
  std::ofstream(counter, std::ios::binary).write(reinterpret_cast<const char*>(&dwLast), sizeof(dwLast));
  m_log.StartStreamFile();
  // After 0x7FFFFFFF the counter wraps, so the new dump is 0 and the counter reads 1.
  EXPECT_EQ(1u, ReadCounter(counter));
  m_log.AppendStreamData(reinterpret_cast<const BYTE*>("y"), 1);
  // Dump 0 is appended to, not truncated, so the earlier "abcdef" stays in front of "y".
  EXPECT_EQ("abcdefy", ReadWholeFile(streams / L"00000000000.prn"));
}

TEST_F(LogTest, EachBlockExchangedWithThePrinterGetsADumpAndALogLine) {
  m_log.EnableLogging((L"D:\\" + m_strName).c_str());
  // The zero byte and small values show that the dump is written byte for byte.
  const BYTE abSent[12] = {0x1B, 'H', 'I', 0, 1, 2, 3, 4, 5, 6, 7, 8};
  const BYTE abRead[3] = {'O', 'K', 0x0D};
  m_log.LogDataToPrinter(abSent, sizeof(abSent));
  m_log.LogDataFromPrinter(abRead, sizeof(abRead));
  m_log.DisableLogging();

  // Named by the time of day: hours, minutes, seconds, milliseconds.
  std::vector<fs::path> vecDumps(2);
  // Directory order is unspecified, so each dump is placed by its TO or FROM suffix.
  for (const auto& entry : fs::directory_iterator(PrinterFolder() / L"CommunicationData")) {
    std::string strName = entry.path().filename().string();
    // Nine digits: two each for hours, minutes and seconds, three for milliseconds.
    EXPECT_TRUE(std::regex_match(strName, std::regex(R"(\d{9} - (TO|FROM)\.tmp)"))) << strName;
    vecDumps[strName.ends_with("FROM.tmp") ? 1 : 0] = entry.path();
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(abSent), sizeof(abSent)), ReadWholeFile(vecDumps[0]));
  // 0x0D is the carriage return in "OK\r".
  EXPECT_EQ("OK\r", ReadWholeFile(vecDumps[1]));

  std::vector<std::string> vecTexts = ReadLogTexts(PrinterFolder() / L"main.log");
  // Each block adds two lines, its dump's path and then its length.
  std::vector<std::string> vecExpected = {vecTexts.at(0),  // the stream dump's line
                                          "Communication data:  = " + vecDumps[0].string(),
                                          "Communication data length (to printer):  = 12",
                                          "Communication data:  = " + vecDumps[1].string(),
                                          "Communication data length (from printer):  = 3"};
  EXPECT_EQ(vecExpected, vecTexts);
}

TEST_F(LogTest, NextJobLogsIntoTheFolderOfItsOwnSettingsRecord) {
  m_log.EnableLogging((L"D:\\" + m_strName + L"\\Job1").c_str());
  m_log.Log("first job");
  m_log.DisableLogging();
  // Written while logging is off, so it shows up in neither job's log.
  m_log.Log("between jobs");
  // Forward slashes and a different drive are accepted as well.
  m_log.EnableLogging((L"E:/" + m_strName + L"/Job2").c_str());
  m_log.Log("second job");
  m_log.DisableLogging();

  std::vector<std::string> vecFirst = ReadLogTexts(PrinterFolder(L"Job1") / L"main.log");
  std::vector<std::string> vecSecond = ReadLogTexts(PrinterFolder(L"Job2") / L"main.log");
  // Two lines each: the stream dump line from EnableLogging, then the job's text.
  ASSERT_EQ(2u, vecFirst.size());
  EXPECT_EQ("first job", vecFirst[1]);
  ASSERT_EQ(2u, vecSecond.size());
  EXPECT_EQ("second job", vecSecond[1]);
}

// One folder given to ConfineLogFolder and the relative path it should produce.
struct TConfineCase {
  LPCWSTR pFolder;
  LPCWSTR pRelative;  // null: refused
};

// The cases show the drive, root and UNC server and share being dropped, separators turned into
// backslashes, doubled and trailing ones removed, and "." dropped. Names that merely contain dots
// are kept. Climbing out with "..", names made only of dots and blanks, device prefixes, stream
// colons and a drive that is not a letter are refused.
TEST(ConfineLogFolder, KeepsThePathBelowTheRootAndRefusesEscapes) {
  const TConfineCase aCases[] = {
      {L"D:\\Logs\\Line1", L"Logs\\Line1"},
      {L"Logs\\Line1", L"Logs\\Line1"},
      {L"\\Logs\\Line1\\", L"Logs\\Line1"},
      {L"D:/Logs//Line1/", L"Logs\\Line1"},
      {L"D:Logs\\Line1", L"Logs\\Line1"},
      {L"C:\\Logs\\.\\Line1", L"Logs\\Line1"},
      {L"\\\\server\\share\\Logs\\Line1", L"Logs\\Line1"},
      {L"//server/share/Logs/Line1", L"Logs\\Line1"},
      {L"\\\\server\\share", L""},
      {L"C:\\", L""},
      {L"C:\\Logs\\a..b\\.c", L"Logs\\a..b\\.c"},
      {nullptr, nullptr},
      {L"", nullptr},
      {L"C:\\Logs\\..\\..\\Windows", nullptr},
      {L"..\\Windows", nullptr},
      {L"Logs/../../Windows", nullptr},
      {L"C:\\Logs\\...\\x", nullptr},
      {L"C:\\Logs\\. .\\x", nullptr},
      {L"\\\\?\\C:\\Logs", nullptr},
      {L"\\\\.\\C:\\Logs", nullptr},
      {L"//?/C:/Logs", nullptr},
      {L"\\??\\C:\\Logs", nullptr},
      {L"C:\\Logs\\main.log:stream", nullptr},
      {L"C:\\Logs:x", nullptr},
      {L"1:\\Logs", nullptr},
  };
  for (const TConfineCase& test : aCases) {
    std::wstring strRelative;
    LPCWSTR pszReason = nullptr;
    bool bAccepted = ConfineLogFolder(test.pFolder, strRelative, pszReason);
    std::wstring strFolder = test.pFolder ? test.pFolder : L"(null)";
    // Converted to a narrow string so a failure message names the case.
    SCOPED_TRACE(fs::path(strFolder).string());
    EXPECT_EQ(test.pRelative != nullptr, bAccepted);
    if (test.pRelative) {
      EXPECT_EQ(test.pRelative, strRelative);
    } else {
      // Every refusal must also supply a reason text.
      EXPECT_NE(nullptr, pszReason);
    }
  }
}

TEST_F(LogTest, RefusedFolderLeavesLoggingOffAndCreatesNothing) {
  const std::wstring astrFolders[] = {
      L"C:\\" + m_strName + L"\\..\\..\\..\\Escaped",
      L"\\\\?\\C:\\" + m_strName,
      L"C:\\" + m_strName + L"\\log.txt:hidden",
      L"C:\\" + m_strName + L"\\" + std::wstring(MAX_PATH, L'a'),  // too long to fit a path
  };
  for (const std::wstring& strFolder : astrFolders) {
    m_log.EnableLogging(strFolder.c_str());
    EXPECT_FALSE(m_log.IsLoggingEnabled());
    CallEveryWriter(m_log);
    // Not even the part of the path that would be valid may be created.
    EXPECT_FALSE(fs::exists(m_top));
  }
}

// Wine cannot create junctions, but it reports a Unix symbolic link as a reparse point. The link
// is made and removed with the Unix ln and rm, which Wine starts like any program but does not wait
// for, so the link's state is polled. It must go before the test's folder is removed, which would
// otherwise follow it. (Paths without blanks: Wine splits the command line at blanks, quotes and all.)
class CUnixLink {
public:
  // Waits until the link shows up as a reparse point, or gives up after the polling in RunUnix.
  CUnixLink(const fs::path& target, const fs::path& link) : m_link(link) {
    RunUnix("ln -s " + UnixName(target) + " " + UnixName(link), true);
  }
  // Waits for the link to disappear; the link object is local to the test body, so this runs
  // before TearDown removes the folder.
  ~CUnixLink() { RunUnix("rm " + UnixName(m_link), false); }
  bool IsReparsePoint() const {
    DWORD dwAttributes = GetFileAttributesW(m_link.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

private:
  // Looks Wine's function up at run time; without it the name is empty, ln fails, no reparse point
  // appears and the test skips. The returned buffer comes from the process heap and is released
  // there.
  static std::string UnixName(const fs::path& path) {
    using TGetUnixName = char*(CDECL*)(LPCWSTR);
    auto pfnGetUnixName = reinterpret_cast<TGetUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* pszName = pfnGetUnixName ? pfnGetUnixName(path.c_str()) : nullptr;
    std::string strName = pszName ? pszName : "";
    HeapFree(GetProcessHeap(), 0, pszName);
    return strName;
  }
  void RunUnix(std::string strCommand, bool bLinkAfter) const {
    strCommand = "Z:\\bin\\" + strCommand;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
      return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Both handles are closed at once because nothing waits on the process; instead this polls up
    // to 100 times 50 ms, 5 seconds in all, until the link is in the wanted state.
    for (int nTry = 0; nTry < 100 && IsReparsePoint() != bLinkAfter; ++nTry) Sleep(50);
  }

  fs::path m_link;
};

TEST_F(LogTest, ReparsePointBelowTheRootIsRefused) {
  fs::create_directories(m_top / L"Target");
  CUnixLink link(m_top / L"Target", m_top / L"Link");
  // Without a reparse point there is nothing to test.
  if (!link.IsReparsePoint()) GTEST_SKIP() << "no way to make a reparse point here";

  m_log.EnableLogging((L"C:\\" + m_strName + L"\\Link\\Line").c_str());
  EXPECT_FALSE(m_log.IsLoggingEnabled());
  CallEveryWriter(m_log);
  // The target stays empty, so nothing was created through the link.
  EXPECT_TRUE(fs::is_empty(m_top / L"Target"));

  // The same target reached without the link is accepted.
  m_log.EnableLogging((L"C:\\" + m_strName + L"\\Target\\Line").c_str());
  EXPECT_TRUE(m_log.IsLoggingEnabled());
  EXPECT_TRUE(fs::is_directory(PrinterFolder(L"Target\\Line") / L"PrintStreams"));
}

}  // namespace
