#include "Log.h"

#include "Locks.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string_view>

CFileHandle MakeFileHandle(HANDLE hFile) {
  return CFileHandle(hFile == INVALID_HANDLE_VALUE ? nullptr : hFile);
}

bool GetCommonAppDataFolder(std::wstring& strFolder) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_APPDATA, &pidl)) || !pidl) return false;
  WCHAR wszFolder[MAX_PATH] = {};
  BOOL bFound = SHGetPathFromIDListW(pidl, wszFolder);
  ILFree(pidl);
  if (!bFound || !wszFolder[0]) return false;
  strFolder = wszFolder;
  return true;
}

namespace {

// Every log file lives below this folder of the common application-data folder.
constexpr std::wstring_view LOG_ROOT = L"Drivers\\Logs";
// Characters a printer name may hold that a folder name may not.
constexpr std::wstring_view PRINTER_NAME_REPLACED = L"\":/\\|*?";

// True for a path part that Windows would read as a parent folder: "..", and what it trims to "..".
bool IsDotsAndBlanks(std::wstring_view part) { return part.find_first_not_of(L". ") == part.npos; }

// Joins the non-empty parts with '\' into a MAX_PATH buffer; false (and an empty buffer) when the
// result does not fit, so a too long name disables what needs it instead of being cut short.
bool JoinPath(WCHAR (&wszPath)[MAX_PATH], std::initializer_list<std::wstring_view> parts) {
  std::wstring strPath;
  for (std::wstring_view part : parts) {
    if (part.empty()) continue;
    if (!strPath.empty()) strPath += L'\\';
    strPath += part;
  }
  wszPath[0] = 0;
  if (strPath.size() >= MAX_PATH) return false;
  wmemcpy(wszPath, strPath.c_str(), strPath.size() + 1);
  return true;
}

// True when a folder on the way from the trusted prefix (cchTrusted characters) to the path, the
// path included, exists and is a reparse point: a junction there would send the spooler's writes
// anywhere. Stops at the first part that does not exist yet.
bool HasReparsePoint(std::wstring_view path, size_t cchTrusted) {
  for (size_t i = cchTrusted + 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != L'\\') continue;
    std::wstring strPrefix(path.substr(0, i));
    DWORD dwAttributes = GetFileAttributesW(strPrefix.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) return false;
    if (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return false;
}

// The shell's directory creation, which also creates every missing parent. It is looked up by
// ordinal 165, the number under which every SHELL32 version exports it.
using TCreateDirectory = int(WINAPI*)(HWND hWnd, LPCWSTR pPath);
TCreateDirectory GetCreateDirectory() {
  static const TCreateDirectory pfnCreateDirectory = [] {
    HMODULE hShell = LoadLibraryW(L"shell32.dll");  // kept loaded for the life of the process
    FARPROC pfn = hShell ? GetProcAddress(hShell, MAKEINTRESOURCEA(165)) : nullptr;
    return reinterpret_cast<TCreateDirectory>(reinterpret_cast<void*>(pfn));
  }();
  return pfnCreateDirectory;
}

// Creates a log folder with its missing parents, unless a folder below the trusted prefix is a
// reparse point. The reason of a failure is for the debug line.
bool CreateLogFolder(LPCWSTR pFolder, size_t cchTrusted, LPCWSTR& pszReason) {
  if (HasReparsePoint(pFolder, cchTrusted)) {
    pszReason = L"a folder on the way is a reparse point";
    return false;
  }
  TCreateDirectory pfnCreateDirectory = GetCreateDirectory();
  if (pfnCreateDirectory) pfnCreateDirectory(nullptr, pFolder);
  DWORD dwAttributes = GetFileAttributesW(pFolder);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    pszReason = L"the folder cannot be created";
    return false;
  }
  return true;
}

// Dumps are opened for one append and closed again, so that others may read them meanwhile.
void AppendToFile(const std::wstring& strPath, const BYTE* pData, DWORD cbData) {
  CFileHandle hFile = MakeFileHandle(CreateFileW(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hFile) return;
  SetFilePointer(hFile.get(), 0, nullptr, FILE_END);
  DWORD cbWritten = 0;
  if (pData && cbData) WriteFile(hFile.get(), pData, cbData, &cbWritten, nullptr);
}

std::string FormatTimeStamp() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  char szStamp[32];
  snprintf(szStamp, sizeof(szStamp), "[%.2d:%.2d:%.2d:%.3d] ", time.wHour, time.wMinute, time.wSecond,
           time.wMilliseconds);
  return szStamp;
}

// Wide text reaches the log in the system's ANSI code page.
void WriteWideText(std::string& strLine, LPCWSTR pText) {
  int cbText = WideCharToMultiByte(CP_ACP, 0, pText, -1, nullptr, 0, nullptr, nullptr);
  if (cbText <= 1) return;
  size_t cbLine = strLine.size();
  strLine.resize(cbLine + cbText);
  WideCharToMultiByte(CP_ACP, 0, pText, -1, &strLine[cbLine], cbText, nullptr, nullptr);
  strLine.resize(cbLine + cbText - 1);
}

}  // namespace

bool ConfineLogFolder(LPCWSTR pFolder, std::wstring& strRelative, LPCWSTR& pszReason) {
  strRelative.clear();
  if (!pFolder || !*pFolder) {
    pszReason = L"no folder named";
    return false;
  }
  std::wstring strFolder(pFolder);
  for (wchar_t& ch : strFolder)
    if (ch == L'/') ch = L'\\';
  std::wstring_view rest(strFolder);
  for (std::wstring_view prefix : {L"\\\\?\\", L"\\\\.\\", L"\\??\\"}) {
    if (rest.starts_with(prefix)) {
      pszReason = L"a device path";
      return false;
    }
  }
  if (rest.starts_with(L"\\\\")) {
    rest.remove_prefix(2);
    for (int nDropped = 0; nDropped < 2; ++nDropped) {  // the server, then the share
      size_t nSeparator = rest.find(L'\\');
      rest = nSeparator == rest.npos ? std::wstring_view() : rest.substr(nSeparator + 1);
    }
  } else if (rest.size() >= 2 && rest[1] == L':' &&
             ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'))) {
    rest.remove_prefix(2);
  }
  if (rest.find(L':') != rest.npos) {
    pszReason = L"a stream name";
    return false;
  }
  while (!rest.empty()) {
    size_t nSeparator = rest.find(L'\\');
    std::wstring_view part = rest.substr(0, nSeparator);
    rest = nSeparator == rest.npos ? std::wstring_view() : rest.substr(nSeparator + 1);
    if (part.empty() || part == L".") continue;
    if (IsDotsAndBlanks(part)) {
      pszReason = L"a parent folder";
      return false;
    }
    if (!strRelative.empty()) strRelative += L'\\';
    strRelative += part;
  }
  return true;
}

TLog::TLog() {
  InitializeCriticalSection(&m_csCommData);
  InitializeCriticalSection(&m_csLogFile);
  InitializeCriticalSection(&m_csStream);
}

TLog::~TLog() {
  CloseLogFile();
  DeleteCriticalSection(&m_csStream);
  DeleteCriticalSection(&m_csLogFile);
  DeleteCriticalSection(&m_csCommData);
}

void TLog::Log(const char* pszText) {
  if (!m_bLogging) return;
  WriteLine(pszText ? pszText : "");
}

void TLog::LogValue(const char* pszName, int nValue, DWORD, BOOL bHex) {
  if (!m_bLogging || !pszName) return;
  char szValue[16];
  if (bHex)
    snprintf(szValue, sizeof(szValue), "%x", static_cast<unsigned>(nValue));
  else
    snprintf(szValue, sizeof(szValue), "%d", nValue);
  WriteLine(std::string(pszName) + " = " + szValue);
}

void TLog::LogWideValue(const char* pszName, LPCWSTR pText) {
  if (!m_bLogging || !pszName || !pText) return;
  std::string strLine = std::string(pszName) + " = ";
  WriteWideText(strLine, pText);
  WriteLine(strLine);
}

void TLog::LogReadData(const char* pszText) {
  if (!m_bLogging || !pszText) return;
  WriteLine(std::string("Read Data = ") + pszText);
}

void TLog::LogEnd() {
  if (!m_bLogging) return;
  WriteLine("<End>");
}

void TLog::LogDataToPrinter(const BYTE* pData, DWORD cbData) { LogCommData(pData, cbData, true); }

void TLog::LogDataFromPrinter(const BYTE* pData, DWORD cbData) { LogCommData(pData, cbData, false); }

void TLog::LogCommData(const BYTE* pData, DWORD cbData, bool bToPrinter) {
  if (!m_bLogging) return;
  CCriticalSectionLock lock(m_csCommData);
  CreateCommDataFile(bToPrinter);
  AppendCommDataFile(pData, cbData);
  if (m_bLogging)
    LogValue(bToPrinter ? "Communication data length (to printer): "
                        : "Communication data length (from printer): ",
             static_cast<int>(cbData));
}

void TLog::CreateCommDataFile(bool bToPrinter) {
  m_strCommDataFile.clear();
  if (!m_bLogging) return;
  // The folders may have been removed since logging was switched on; they are checked again.
  LPCWSTR pszReason = nullptr;
  if (!CreateLogFolder(m_szStreamFolder, m_cchTrustedRoot, pszReason) ||
      !CreateLogFolder(m_szCommDataFolder, m_cchTrustedRoot, pszReason))
    return;
  SYSTEMTIME time;
  GetLocalTime(&time);
  WCHAR wszName[32];
  swprintf(wszName, 32, L"%.2d%.2d%.2d%.3d - %ls", time.wHour, time.wMinute, time.wSecond, time.wMilliseconds,
           bToPrinter ? L"TO.tmp" : L"FROM.tmp");
  WCHAR wszPath[MAX_PATH];
  if (!JoinPath(wszPath, {m_szCommDataFolder, wszName})) return;
  m_strCommDataFile = wszPath;
  LogWideValue("Communication data: ", wszPath);
}

void TLog::AppendCommDataFile(const BYTE* pData, DWORD cbData) {
  if (!m_strCommDataFile.empty()) AppendToFile(m_strCommDataFile, pData, cbData);
}

void TLog::StartStreamFile() {
  if (!m_bLogging) return;
  CCriticalSectionLock lock(m_csStream);
  // A job whose dump cannot be started is not dumped, rather than appended to the last job's.
  m_strStreamFile.clear();
  WCHAR wszCounter[MAX_PATH];
  if (!JoinPath(wszCounter, {m_szStreamFolder, L"counter.tmp"})) return;
  CFileHandle hCounter = MakeFileHandle(CreateFileW(wszCounter, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!hCounter) return;
  DWORD dwNumber = 0;  // bytes the file does not hold count as zero
  DWORD cbRead = 0;
  ReadFile(hCounter.get(), &dwNumber, sizeof(dwNumber), &cbRead, nullptr);
  if (cbRead == 0 || dwNumber == 0x7FFFFFFF) dwNumber = 0;

  WCHAR wszName[24];
  swprintf(wszName, 24, L"%011u.prn", static_cast<unsigned>(dwNumber));
  WCHAR wszPath[MAX_PATH];
  if (!JoinPath(wszPath, {m_szStreamFolder, wszName})) return;

  DWORD dwNext = dwNumber + 1;
  DWORD cbWritten = 0;
  SetFilePointer(hCounter.get(), 0, nullptr, FILE_BEGIN);
  WriteFile(hCounter.get(), &dwNext, sizeof(dwNext), &cbWritten, nullptr);
  hCounter.reset();

  m_strStreamFile = wszPath;
  LogWideValue("Stream data: ", wszPath);
}

void TLog::AppendStreamData(const BYTE* pData, DWORD cbData) {
  if (!m_bLogging) return;
  CCriticalSectionLock lock(m_csStream);
  if (!m_strStreamFile.empty()) AppendToFile(m_strStreamFile, pData, cbData);
}

void TLog::EnableLogging(LPCWSTR pFolder) {
  auto refuse = [&](LPCWSTR pszReason) {
    m_bLogging = false;
    std::wstring strLine = std::wstring(L"Stelbrin: logging stays off, ") + pszReason + L": " +
                           (pFolder ? pFolder : L"");
    OutputDebugStringW(strLine.c_str());
  };
  std::wstring strRelative;
  LPCWSTR pszReason = nullptr;
  if (!ConfineLogFolder(pFolder, strRelative, pszReason)) return refuse(pszReason);
  std::wstring strAppData;
  if (!GetCommonAppDataFolder(strAppData)) return refuse(L"no application-data folder");

  std::wstring strPrinter = m_strPrinterName.substr(0, MAX_PATH);
  for (wchar_t& ch : strPrinter)
    if (PRINTER_NAME_REPLACED.find(ch) != PRINTER_NAME_REPLACED.npos) ch = L'_';
  if (!strPrinter.empty() && IsDotsAndBlanks(strPrinter)) return refuse(L"a printer name of dots");

  WCHAR wszPrinterFolder[MAX_PATH], wszStreamFolder[MAX_PATH], wszCommDataFolder[MAX_PATH], wszLogFile[MAX_PATH];
  if (!JoinPath(wszPrinterFolder, {strAppData, LOG_ROOT, strRelative, strPrinter}) ||
      !JoinPath(wszStreamFolder, {wszPrinterFolder, L"PrintStreams"}) ||
      !JoinPath(wszCommDataFolder, {wszPrinterFolder, L"CommunicationData"}) ||
      !JoinPath(wszLogFile, {wszPrinterFolder, L"main.log"}))
    return refuse(L"the path is too long");
  if (!CreateLogFolder(wszStreamFolder, strAppData.size(), pszReason) ||
      !CreateLogFolder(wszCommDataFolder, strAppData.size(), pszReason))
    return refuse(pszReason);

  {
    CCriticalSectionLock lockCommData(m_csCommData);
    CCriticalSectionLock lockStream(m_csStream);
    CCriticalSectionLock lockLogFile(m_csLogFile);
    wmemcpy(m_szStreamFolder, wszStreamFolder, MAX_PATH);
    wmemcpy(m_szCommDataFolder, wszCommDataFolder, MAX_PATH);
    wmemcpy(m_szLogFile, wszLogFile, MAX_PATH);
    m_cchTrustedRoot = strAppData.size();
    CloseLogFile();  // a second settings record of a job may name another folder
    m_bLogging = true;
  }
  StartStreamFile();
}

void TLog::DisableLogging() {
  m_bLogging = false;
  CCriticalSectionLock lock(m_csLogFile);
  CloseLogFile();
}

void TLog::SetPrinterName(LPCWSTR pPrinterName) { m_strPrinterName = pPrinterName ? pPrinterName : L""; }

void TLog::WriteTimeStamp() {
  if (!m_bLogging) return;
  std::string strStamp = FormatTimeStamp();
  WriteLogFile(strStamp.data(), static_cast<DWORD>(strStamp.size()));
}

void TLog::WriteLine(const std::string& strText) {
  // One write per line, so that lines of two threads never interleave.
  std::string strLine = FormatTimeStamp() + strText + "\r\n";
  WriteLogFile(strLine.data(), static_cast<DWORD>(strLine.size()));
}

void TLog::WriteLogFile(const void* pData, DWORD cbData) {
  CCriticalSectionLock lock(m_csLogFile);
  if (!m_bLogging || !pData) return;
  if (!m_hLogFile)
    m_hLogFile = CreateFileW(m_szLogFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_hLogFile == INVALID_HANDLE_VALUE) return;
  SetFilePointer(m_hLogFile, 0, nullptr, FILE_END);
  DWORD cbWritten = 0;
  WriteFile(m_hLogFile, pData, cbData, &cbWritten, nullptr);
}

void TLog::CloseLogFile() {
  if (m_hLogFile && m_hLogFile != INVALID_HANDLE_VALUE) CloseHandle(m_hLogFile);
  m_hLogFile = nullptr;
}
