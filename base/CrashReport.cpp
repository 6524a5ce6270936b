#include "CrashReport.h"

#include "Log.h"

#include <dbghelp.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <string_view>

namespace {

constexpr wchar_t DUMP_FOLDER[] = L"c:\\ProgramData\\Drivers";
// The crash log's folder is never created: the log is kept only where someone made room for it.
constexpr wchar_t CRASH_LOG_FOLDER[] = L"c:\\tmp";
constexpr wchar_t CRASH_LOG[] = L"c:\\tmp\\crash.log";
// Besides DbgHelp's own search path, symbol files a support engineer puts beside the crash log.
constexpr wchar_t EXTRA_SYMBOL_PATH[] = L"c:\\tmp\\";
constexpr DWORD MAX_SYMBOL_NAME = 2000;

// Names the crash log shows, padded so that the " Addr:" column lines up.
constexpr size_t CODE_NAME_WIDTH = 34;

struct TExceptionCodeName {
  DWORD dwCode;
  std::array<wchar_t, CODE_NAME_WIDTH + 1> szName;
};

constexpr TExceptionCodeName Padded(DWORD dwCode, std::wstring_view name) {
  if (name.size() > CODE_NAME_WIDTH) throw "an exception code name wider than the column";
  TExceptionCodeName entry{dwCode, {}};
  for (size_t i = 0; i < CODE_NAME_WIDTH; ++i) entry.szName[i] = i < name.size() ? name[i] : L' ';
  return entry;
}

constexpr TExceptionCodeName EXCEPTION_CODE_NAMES[] = {
    Padded(EXCEPTION_ACCESS_VIOLATION, L"EXCEPTION_ACCESS_VIOLATION"),
    Padded(EXCEPTION_DATATYPE_MISALIGNMENT, L"EXCEPTION_DATATYPE_MISALIGNMENT"),
    Padded(EXCEPTION_BREAKPOINT, L"EXCEPTION_BREAKPOINT"),
    Padded(EXCEPTION_SINGLE_STEP, L"EXCEPTION_SINGLE_STEP"),
    Padded(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, L"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"),
    Padded(EXCEPTION_FLT_DENORMAL_OPERAND, L"EXCEPTION_FLT_DENORMAL_OPERAND"),
    Padded(EXCEPTION_FLT_DIVIDE_BY_ZERO, L"EXCEPTION_FLT_DIVIDE_BY_ZERO"),
    Padded(EXCEPTION_FLT_INEXACT_RESULT, L"EXCEPTION_FLT_INEXACT_RESULT"),
    Padded(EXCEPTION_FLT_INVALID_OPERATION, L"EXCEPTION_FLT_INVALID_OPERATION"),
    Padded(EXCEPTION_FLT_OVERFLOW, L"EXCEPTION_FLT_OVERFLOW"),
    Padded(EXCEPTION_FLT_STACK_CHECK, L"EXCEPTION_FLT_STACK_CHECK"),
    Padded(EXCEPTION_FLT_UNDERFLOW, L"EXCEPTION_FLT_UNDERFLOW"),
    Padded(EXCEPTION_INT_DIVIDE_BY_ZERO, L"EXCEPTION_INT_DIVIDE_BY_ZERO"),
    Padded(EXCEPTION_INT_OVERFLOW, L"EXCEPTION_INT_OVERFLOW"),
    Padded(EXCEPTION_PRIV_INSTRUCTION, L"EXCEPTION_PRIV_INSTRUCTION"),
    Padded(EXCEPTION_IN_PAGE_ERROR, L"EXCEPTION_IN_PAGE_ERROR"),
    Padded(EXCEPTION_ILLEGAL_INSTRUCTION, L"EXCEPTION_ILLEGAL_INSTRUCTION"),
    Padded(EXCEPTION_NONCONTINUABLE_EXCEPTION, L"EXCEPTION_NONCONTINUABLE_EXCEPTION"),
    Padded(EXCEPTION_STACK_OVERFLOW, L"EXCEPTION_STACK_OVERFLOW"),
    Padded(EXCEPTION_INVALID_DISPOSITION, L"EXCEPTION_INVALID_DISPOSITION"),
    Padded(EXCEPTION_GUARD_PAGE, L"EXCEPTION_GUARD_PAGE"),
    Padded(EXCEPTION_INVALID_HANDLE, L"EXCEPTION_INVALID_HANDLE"),
};

// Text in a fixed buffer: the filter may run on a damaged heap, so nothing it writes is allocated.
// What does not fit is cut; the text stays terminated.
class CFixedText {
public:
  CFixedText& operator<<(std::wstring_view text) {
    size_t cchCopy = std::min(text.size(), m_szText.size() - 1 - m_cchText);
    wmemcpy(&m_szText[m_cchText], text.data(), cchCopy);
    m_cchText += cchCopy;
    m_szText[m_cchText] = 0;
    return *this;
  }

  // Upper-case hexadecimal, with leading zeros up to nMinDigits.
  CFixedText& AppendHex(DWORD64 dwValue, int nMinDigits) {
    wchar_t szDigits[16];
    int nDigits = 0;
    do {
      szDigits[15 - nDigits++] = L"0123456789ABCDEF"[dwValue & 0xF];
      dwValue >>= 4;
    } while (dwValue || nDigits < nMinDigits);
    return *this << std::wstring_view(&szDigits[16 - nDigits], nDigits);
  }

  CFixedText& AppendDecimal(DWORD dwValue) {
    wchar_t szDigits[10];
    int nDigits = 0;
    do {
      szDigits[9 - nDigits++] = static_cast<wchar_t>(L'0' + dwValue % 10);
      dwValue /= 10;
    } while (dwValue);
    return *this << std::wstring_view(&szDigits[10 - nDigits], nDigits);
  }

  LPCWSTR c_str() const { return m_szText.data(); }

  // The crash log holds UTF-16LE text without terminators.
  void WriteTo(HANDLE hFile) const {
    DWORD cbWritten = 0;
    WriteFile(hFile, m_szText.data(), static_cast<DWORD>(m_cchText * sizeof(wchar_t)), &cbWritten, nullptr);
  }

private:
  // Room for a line with a symbol name of the longest kind and a source path.
  std::array<wchar_t, 4096> m_szText{};
  size_t m_cchText = 0;
};

// The module that contains the address, without changing its reference count, and its full file
// name; false when either is not found.
bool FindModule(const void* pAddress, HMODULE& hModule, WCHAR (&wszPath)[MAX_PATH]) {
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(pAddress), &hModule))
    return false;
  if (!GetModuleFileNameW(hModule, wszPath, MAX_PATH)) return false;
  wszPath[MAX_PATH - 1] = 0;  // a path cut at MAX_PATH is not terminated everywhere
  return true;
}

// The file name without folder and extension, upper case: the name a dump is filed under.
std::wstring_view MakeModuleName(std::wstring_view path, WCHAR (&wszName)[MAX_PATH]) {
  std::wstring_view name = path.substr(path.find_last_of(L'\\') + 1);  // npos + 1 keeps it all
  name = name.substr(0, name.find_last_of(L'.'));
  int cchName = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()), wszName,
                             MAX_PATH - 1);
  wszName[cchName] = 0;
  return std::wstring_view(wszName, cchName);
}

HMODULE GetOwnModule() {
  HMODULE hModule = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CrashReportFilter), &hModule);
  return hModule;
}

// The printer driver's modules are named "...DRV", "...UI" and "...LM"; the monitor's own module is
// reported whatever its file is called.
bool IsReportedModule(HMODULE hModule, std::wstring_view name) {
  return hModule == GetOwnModule() || name.ends_with(L"DRV") || name.ends_with(L"UI") || name.ends_with(L"LM");
}

// A folder that is a junction or symbolic link would send the spooler's writes anywhere.
bool IsReparsePoint(LPCWSTR pFolder) {
  DWORD dwAttributes = GetFileAttributesW(pFolder);
  return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Source lines are wanted; a module's symbols are read only when a frame lies in it, which keeps the
// spooler's time in the filter short. DbgHelp may open a symbol session of its own for the dump.
void SetSymbolOptions() { SymSetOptions(SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS); }

void WriteMiniDump(std::wstring_view moduleName, EXCEPTION_POINTERS* pExceptionPointers) {
  SetSymbolOptions();
  CreateDirectoryW(DUMP_FOLDER, nullptr);
  if (IsReparsePoint(DUMP_FOLDER)) return;
  CFixedText dumpFile;
  dumpFile << DUMP_FOLDER << L"\\" << moduleName << L".dmp";
  CFileHandle hDump = MakeFileHandle(
      CreateFileW(dumpFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hDump) return;
  MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pExceptionPointers, FALSE};
  // Threads, stacks and modules, no memory contents: documents and credentials in the spooler's
  // memory stay out of a file that is sent around for support.
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hDump.get(), MiniDumpNormal, &exception, nullptr,
                    nullptr);
}

void WriteCrashLog(const EXCEPTION_POINTERS* pExceptionPointers) {
  if (IsReparsePoint(CRASH_LOG_FOLDER)) return;
  CFileHandle hLog = MakeFileHandle(
      CreateFileW(CRASH_LOG, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hLog) return;
  SetFilePointer(hLog.get(), 0, nullptr, FILE_END);
  const EXCEPTION_RECORD& record = *pExceptionPointers->ExceptionRecord;
  CFixedText line;
  line << L"Code:" << GetExceptionCodeName(pExceptionPointers) << L" Addr:0x";
  line.AppendHex(reinterpret_cast<DWORD64>(record.ExceptionAddress), 16) << L" Flag:";
  line.AppendDecimal(record.ExceptionFlags) << L" \n";
  line.WriteTo(hLog.get());
  WriteStackTrace(hLog.get(), pExceptionPointers->ContextRecord);
}

// One stack line: with a source line "at: <function> in: <file> line: <n> address: 0x<16 digits>",
// else "\tat <function>, address 0x<function address>." and "in <module file>" when the module is
// known.
void WriteFrame(HANDLE hFile, HANDLE hProcess, DWORD64 dwProgramCounter) {
  struct {
    SYMBOL_INFOW info;
    WCHAR wszNameRest[MAX_SYMBOL_NAME];
  } symbol{};
  symbol.info.SizeOfStruct = sizeof(SYMBOL_INFOW);
  symbol.info.MaxNameLen = MAX_SYMBOL_NAME;
  DWORD64 dwSymbolDisplacement = 0;
  SymFromAddrW(hProcess, dwProgramCounter, &dwSymbolDisplacement, &symbol.info);  // unknown: an empty name
  std::wstring_view name(symbol.info.Name, wcsnlen(symbol.info.Name, MAX_SYMBOL_NAME));

  IMAGEHLP_LINEW64 line{};
  line.SizeOfStruct = sizeof(line);
  DWORD dwLineDisplacement = 0;
  CFixedText text;
  if (SymGetLineFromAddrW64(hProcess, dwProgramCounter, &dwLineDisplacement, &line)) {
    text << L"at: " << name << L" in: " << (line.FileName ? line.FileName : L"") << L" line: ";
    text.AppendDecimal(line.LineNumber) << L" address: 0x";
    text.AppendHex(line.Address, 16) << L"\n";
  } else {
    text << L"\tat " << name << L", address 0x";
    text.AppendHex(symbol.info.Address, 1) << L".\n";
    HMODULE hModule = nullptr;
    WCHAR wszModule[MAX_PATH];
    if (FindModule(reinterpret_cast<const void*>(dwProgramCounter), hModule, wszModule))
      text << L"in " << wszModule << L"\n";
  }
  text.WriteTo(hFile);
}

// A symbol session over all modules of the process, ended again when this code started it (DbgHelp
// refuses a second one while another is open, and then the open one serves).
class CSymbolSession {
public:
  CSymbolSession(HANDLE hProcess, LPCWSTR pSearchPath)
      : m_hProcess(hProcess), m_bStarted(SymInitializeW(hProcess, pSearchPath, TRUE)) {}
  ~CSymbolSession() {
    if (m_bStarted) SymCleanup(m_hProcess);
  }
  CSymbolSession(const CSymbolSession&) = delete;
  CSymbolSession& operator=(const CSymbolSession&) = delete;

private:
  HANDLE m_hProcess;
  BOOL m_bStarted;
};

}  // namespace

LPCWSTR GetExceptionCodeName(const EXCEPTION_POINTERS* pExceptionPointers) {
  if (pExceptionPointers && pExceptionPointers->ExceptionRecord) {
    for (const TExceptionCodeName& entry : EXCEPTION_CODE_NAMES)
      if (entry.dwCode == pExceptionPointers->ExceptionRecord->ExceptionCode) return entry.szName.data();
  }
  return L"EXCEPTION_UNKNOWN";
}

void WriteStackTrace(HANDLE hFile, const CONTEXT* pContext) {
  if (!pContext) return;
  CONTEXT context = *pContext;  // the walk changes the context it is given
  STACKFRAME64 frame{};
  frame.AddrPC = {context.Rip, 0, AddrModeFlat};
  frame.AddrStack = {context.Rsp, 0, AddrModeFlat};
  frame.AddrFrame = {context.Rsp, 0, AddrModeFlat};

  HANDLE hProcess = GetCurrentProcess();
  WCHAR wszSearchPath[MAX_PATH] = {};
  SymGetSearchPathW(hProcess, wszSearchPath, MAX_PATH);  // empty while no session is open
  CFixedText searchPath;
  searchPath << wszSearchPath << L";" << EXTRA_SYMBOL_PATH;
  SetSymbolOptions();
  CSymbolSession session(hProcess, searchPath.c_str());

  while (StackWalk64(IMAGE_FILE_MACHINE_AMD64, hProcess, GetCurrentThread(), &frame, &context, nullptr,
                     SymFunctionTableAccess64, SymGetModuleBase64, nullptr))
    WriteFrame(hFile, hProcess, frame.AddrPC.Offset);
}

LONG WINAPI CrashReportFilter(EXCEPTION_POINTERS* pExceptionPointers) {
  if (!pExceptionPointers || !pExceptionPointers->ExceptionRecord) return EXCEPTION_EXECUTE_HANDLER;
  HMODULE hModule = nullptr;
  WCHAR wszPath[MAX_PATH];
  if (!FindModule(pExceptionPointers->ExceptionRecord->ExceptionAddress, hModule, wszPath))
    return EXCEPTION_EXECUTE_HANDLER;
  WCHAR wszName[MAX_PATH];
  std::wstring_view name = MakeModuleName(wszPath, wszName);
  if (!IsReportedModule(hModule, name)) return EXCEPTION_EXECUTE_HANDLER;
  WriteMiniDump(name, pExceptionPointers);
  WriteCrashLog(pExceptionPointers);
  return EXCEPTION_EXECUTE_HANDLER;
}
