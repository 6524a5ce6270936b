// Crash reports: real faults in a child process that loads the monitor, with the minidump and the
// crash log read back; and the exception code names.

#include "CrashReport.h"

#include <dbghelp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tests expect each dump here, named after the faulting module's base name in upper case plus
// ".dmp". For example, CrashTestDrv.dll gives CRASHTESTDRV.dmp. Each case deletes that file first,
// so a dump left over from an earlier run cannot pass.
const fs::path DUMP_FOLDER = L"C:\\ProgramData\\Drivers";
// SetUp creates this log's folder and deletes the file, so any log a test reads was written during
// that test.
const fs::path CRASH_LOG = L"C:\\tmp\\crash.log";
constexpr ULONG32 DUMP_SIGNATURE = 0x504D444D;  // "MDMP"

// The child program, both monitor builds and the fault module are all looked up beside the running
// test executable.
fs::path BinFolder() {
  WCHAR wszPath[MAX_PATH];
  GetModuleFileNameW(nullptr, wszPath, MAX_PATH);
  return fs::path(wszPath).parent_path();
}

// A file that cannot be opened yields an empty vector, which ReadAt then rejects even at offset 0.
std::vector<BYTE> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A value of the dump at an offset, when the whole value lies inside the file.
template <class T>
bool ReadAt(const std::vector<BYTE>& bytes, size_t offset, T& value) {
  // The bound is written as a subtraction after checking offset <= size, so offset + sizeof(T) can
  // never wrap. For example, with 10 bytes, offset 8 and a 4-byte T, 10 - 8 = 2 < 4, so the read
  // is rejected.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

// Checks the dump's header and stream directory and returns the stream types it lists.
std::set<ULONG32> ReadDumpStreamTypes(const fs::path& path) {
  std::vector<BYTE> bytes = ReadBytes(path);
  MINIDUMP_HEADER header;
  if (!ReadAt(bytes, 0, header)) {
    ADD_FAILURE() << path << " holds no minidump header";
    return {};
  }
  EXPECT_EQ(DUMP_SIGNATURE, header.Signature);
  // Only the low word of Version is compared with MINIDUMP_VERSION; the high word is masked off.
  EXPECT_EQ(static_cast<ULONG32>(MINIDUMP_VERSION), header.Version & 0xFFFF);
  EXPECT_GT(header.NumberOfStreams, 0u);
  std::set<ULONG32> setTypes;
  // Directory entries lie back to back from StreamDirectoryRva, so entry i starts at Rva + i *
  // sizeof(MINIDUMP_DIRECTORY). size_t{i} widens before the multiply. The loop stops at the first
  // entry outside the file, since later entries lie further out.
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    MINIDUMP_DIRECTORY entry;
    if (!ReadAt(bytes, header.StreamDirectoryRva + size_t{i} * sizeof(entry), entry)) {
      ADD_FAILURE() << "stream directory entry " << i << " lies outside the file";
      break;
    }
    // Unused entries are neither bounds-checked nor listed among the stream types.
    if (entry.StreamType == UnusedStream) continue;
    // Each stream's data must end inside the file; adding in size_t keeps a large Rva plus
    // DataSize from wrapping in 32 bits.
    EXPECT_LE(size_t{entry.Location.Rva} + entry.Location.DataSize, bytes.size()) << "stream " << entry.StreamType;
    setTypes.insert(entry.StreamType);
    // Every case makes the child raise an access violation, so the exception stream must carry
    // that code.
    if (entry.StreamType == ExceptionStream) {
      MINIDUMP_EXCEPTION_STREAM exception{};
      EXPECT_TRUE(ReadAt(bytes, entry.Location.Rva, exception));
      EXPECT_EQ(static_cast<ULONG32>(EXCEPTION_ACCESS_VIOLATION), exception.ExceptionRecord.ExceptionCode);
    }
  }
  return setTypes;
}

// The crash log read back as UTF-16LE, split into lines at line feeds; it must not start with a
// byte-order mark.
std::vector<std::wstring> ReadCrashLogLines() {
  std::vector<BYTE> bytes = ReadBytes(CRASH_LOG);
  // UTF-16 text is made of whole 2-byte units, so an odd length means the log was cut off
  // mid-character.
  EXPECT_EQ(0u, bytes.size() % 2);
  EXPECT_FALSE(bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) << "the log starts with a byte-order mark";
  std::wstring strText(bytes.size() / 2, L'\0');
  // Units are assembled low byte first. For example, the bytes 0x41 0x00 give L'A'.
  for (size_t i = 0; i < strText.size(); ++i) strText[i] = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  std::vector<std::wstring> vecLines;
  size_t nStart = 0;
  // Each line ends at a line feed, which is dropped; a carriage return before it stays part of the
  // line.
  for (size_t nEnd; (nEnd = strText.find(L'\n', nStart)) != std::wstring::npos; nStart = nEnd + 1)
    vecLines.push_back(strText.substr(nStart, nEnd - nStart));
  // nStart reaches the text's size only when the text is empty or ends with a line feed. An empty
  // log yields no lines, which the caller's size check then rejects.
  EXPECT_EQ(nStart, strText.size()) << "the log ends inside a line";
  return vecLines;
}

class CrashReport : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Wine starts its debugger for a fault that no filter handled, with a crash dialog unless
    // switched off; a stray fault must not wait for a click.
    HKEY hKey = nullptr;
    // A failure to create the key is ignored, and the tests run with whatever setting is already
    // in place.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                        nullptr) == ERROR_SUCCESS) {
      DWORD dwShow = 0;
      RegSetValueExW(hKey, L"ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwShow), sizeof(dwShow));
      RegCloseKey(hKey);
    }
  }

  void SetUp() override {
    fs::create_directories(CRASH_LOG.parent_path());
    fs::remove(CRASH_LOG);
    fs::create_directories(m_copies);
  }

  // The error_code overloads keep a missing log or copy folder from throwing during teardown.
  void TearDown() override {
    std::error_code error;
    fs::remove(CRASH_LOG, error);
    fs::remove_all(m_copies, error);
  }

  // The fault module under another file name, in a folder of this test's own.
  fs::path CopyFaultModule(const wchar_t* pFileName) {
    fs::path copy = m_copies / pFileName;
    // overwrite_existing lets a rerun reuse a copy's file name without an exception.
    fs::copy_file(m_bin / L"CrashTestDrv.dll", copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // Runs the child until the fault ends it; its exit code.
  DWORD RunChild(const fs::path& monitor, const wchar_t* pMode, const fs::path& module) {
    // The command line quotes the child, the monitor and the module, and passes the mode bare. For
    // example: "…\CrashReportChild.exe" "…\Stelbrin.dll" attach "…\CrashTestDrv.dll".
    std::wstring strCommand = L"\"" + (m_bin / L"CrashReportChild.exe").wstring() + L"\" \"" + monitor.wstring() +
                              L"\" " + pMode + L" \"" + module.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The command is passed through data() because CreateProcessW may write into its command-line
    // buffer.
    if (!CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      ADD_FAILURE() << "cannot start the child, error " << GetLastError();
      return 0;
    }
    DWORD dwExitCode = 0;
    // The wait allows 120 s. On a time-out the child is terminated and 0 is returned, so the
    // caller's exit-code check fails as well.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &dwExitCode);
    } else {
      ADD_FAILURE() << "the child did not end";
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return dwExitCode;
  }

  // The members are initialized in declaration order, and m_monitor is built from m_bin, so m_bin
  // must stay declared first.
  const fs::path m_bin = BinFolder();
  const fs::path m_monitor = m_bin / L"Stelbrin.dll";
  const fs::path m_copies = fs::temp_directory_path() / L"CrashReportTest";
};

TEST_F(CrashReport, FaultsInDriverModulesAndInTheMonitorWriteDumpAndLog) {
  const fs::path testMonitor = m_bin / L"StelbrinCrashTest.dll";  // the monitor with CrashTestFault
  struct TCase {
    fs::path monitor;
    const wchar_t* pMode;
    fs::path module;
    const wchar_t* pDumpName;
  } cases[] = {
      {m_monitor, L"attach", m_bin / L"CrashTestDrv.dll", L"CRASHTESTDRV"},
      {m_monitor, L"initialize", CopyFaultModule(L"LabelUI.dll"), L"LABELUI"},
      {m_monitor, L"attach", CopyFaultModule(L"portlm.dll"), L"PORTLM"},
      {testMonitor, L"attach", testMonitor, L"STELBRINCRASHTEST"},
  };
  // Eight spaces pad the name to 34 characters, the width of the longest name. The address must be
  // 16 upper-case hex digits, and the line must end with a space after "Flag:0".
  const std::wregex crashLine(LR"(Code:EXCEPTION_ACCESS_VIOLATION {8} Addr:0x[0-9A-F]{16} Flag:0 )");
  // The faulting function heads the walk, with its source line where the symbols have one.
  const std::wregex firstFrame(
      LR"((at: CrashTestFault in: .*CrashTestFault\.cpp line: \d+ address: 0x[0-9A-F]{16})|(\tat CrashTestFault, address 0x[0-9A-F]+\.))");
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module.filename() << " " << c.pMode);
    const fs::path dump = DUMP_FOLDER / (std::wstring(c.pDumpName) + L".dmp");
    fs::remove(dump);
    fs::remove(CRASH_LOG);

    // The child's exit code must be the access-violation code; 0 comes back when it could not be
    // started or did not end.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), RunChild(c.monitor, c.pMode, c.module));

    ASSERT_TRUE(fs::exists(dump));
    std::set<ULONG32> setTypes = ReadDumpStreamTypes(dump);
    for (ULONG32 type : {ThreadListStream, ModuleListStream, ExceptionStream}) EXPECT_TRUE(setTypes.count(type)) << type;
    EXPECT_FALSE(setTypes.count(Memory64ListStream)) << "the dump holds the process's full memory";
    // The dump is deleted after it is read, so the next case's existence check starts clean.
    fs::remove(dump);

    std::vector<std::wstring> vecLines = ReadCrashLogLines();
    // Only the first two lines are checked: the crash line and the first frame of the walk.
    ASSERT_GE(vecLines.size(), 2u);
    EXPECT_TRUE(std::regex_match(vecLines[0], crashLine)) << vecLines[0];
    EXPECT_TRUE(std::regex_match(vecLines[1], firstFrame)) << vecLines[1];
  }
}

TEST_F(CrashReport, FaultsInOtherModulesWriteNothing) {
  struct TCase {
    fs::path module;
    const wchar_t* pDumpName;
  } cases[] = {
      {CopyFaultModule(L"MyLmX.dll"), L"MYLMX"},
      {L"-", L"CRASHREPORTCHILD"},  // the program itself
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module.filename());
    const fs::path dump = DUMP_FOLDER / (std::wstring(c.pDumpName) + L".dmp");
    fs::remove(dump);

    // The fault still ends the child with the access-violation code; it is simply reported
    // nowhere.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), RunChild(m_monitor, L"attach", c.module));

    EXPECT_FALSE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(CRASH_LOG));
  }
}

TEST_F(CrashReport, FilterAnswersExecuteHandlerWhetherOrNotItReports) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  // Only ExceptionAddress changes between cases; the code stays an access violation and the
  // context is this thread's own.
  RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers{&record, &context};
  struct TCase {
    const void* pAddress;
    bool bReported;
  } cases[] = {
      {reinterpret_cast<const void*>(&GetTickCount), false},  // kernel32
      {reinterpret_cast<const void*>(0x10), false},           // no module at all
      {reinterpret_cast<const void*>(&CrashReportFilter), true},  // this program holds the monitor's code
  };
  for (const TCase& c : cases) {
    fs::remove(CRASH_LOG);
    record.ExceptionAddress = const_cast<void*>(c.pAddress);
    // Every address gets EXCEPTION_EXECUTE_HANDLER, but only an address inside the monitor's code,
    // which is linked into this program, produces a log.
    EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, CrashReportFilter(&pointers)) << c.pAddress;
    EXPECT_EQ(c.bReported, fs::exists(CRASH_LOG)) << c.pAddress;
  }
  // Deletes the dump named after this test program, written by the reporting case.
  fs::remove(DUMP_FOLDER / L"CRASHREPORTTESTS.dmp");
  // A null EXCEPTION_POINTERS must still get the same answer.
  EXPECT_EQ(EXCEPTION_EXECUTE_HANDLER, CrashReportFilter(nullptr));
}

// Known codes are padded with spaces to the 34 characters of EXCEPTION_NONCONTINUABLE_EXCEPTION;
// the unknown name is not padded.
TEST(CrashReportNames, ExceptionCodeNamesArePaddedToOneWidth) {
  struct TCase {
    DWORD dwCode;
    std::wstring strName;
  } cases[] = {
      {0xC0000005, L"EXCEPTION_ACCESS_VIOLATION        "},
      {0x80000002, L"EXCEPTION_DATATYPE_MISALIGNMENT   "},
      {0xC0000094, L"EXCEPTION_INT_DIVIDE_BY_ZERO      "},
      {0xC0000025, L"EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      {0xC00000FD, L"EXCEPTION_STACK_OVERFLOW          "},
      {0xC0000008, L"EXCEPTION_INVALID_HANDLE          "},
      {0xE06D7363, L"EXCEPTION_UNKNOWN"},  // a C++ exception
      {0, L"EXCEPTION_UNKNOWN"},
  };
  EXCEPTION_RECORD record{};
  // The context is null, so the name must come from the record's ExceptionCode alone.
  EXCEPTION_POINTERS pointers{&record, nullptr};
  for (const TCase& c : cases) {
    record.ExceptionCode = c.dwCode;
    EXPECT_EQ(c.strName, GetExceptionCodeName(&pointers)) << std::hex << c.dwCode;
  }
  // A null pointer gives the unknown name rather than a read through it.
  EXPECT_STREQ(L"EXCEPTION_UNKNOWN", GetExceptionCodeName(nullptr));
}

}  // namespace
