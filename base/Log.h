#pragma once
// The handler log: every port handler is a TLog. It stays silent until the driver's settings record
// names a log folder, and is silenced again at the end of every job; while it is on it writes a main
// log of time-stamped lines, a dump of each job's print stream and a dump of every block exchanged
// with the printer, in a folder per printer.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

// Closes a file handle when it goes out of scope; empty for a failed open.
struct THandleCloser {
  void operator()(HANDLE hFile) const { CloseHandle(hFile); }
};
using CFileHandle = std::unique_ptr<void, THandleCloser>;
// Wraps CreateFile's answer: INVALID_HANDLE_VALUE becomes an empty guard.
CFileHandle MakeFileHandle(HANDLE hFile);

// The shell's common application-data folder (C:\ProgramData), or false when the shell has none.
bool GetCommonAppDataFolder(std::wstring& strFolder);

// The log folder named by the settings record comes from whoever prints, while the spooler writes
// with its own rights and creates missing parents. So the name only chooses a folder below the
// fixed log root: '/' counts as '\', a drive ("D:"), a leading '\' and a UNC server and share
// ("\\server\share") are dropped, empty and "." parts are dropped, and the rest is kept. Refused,
// with the reason in pszReason: an empty name, a device path ("\\?\", "\\.\", "\??\"), any other
// ':' (a stream name), a part made only of dots and blanks (".." and what Windows trims to it).
bool ConfineLogFolder(LPCWSTR pFolder, std::wstring& strRelative, LPCWSTR& pszReason);

class TLog {
public:
  TLog();
  virtual ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // Slot 0: a main log line "[hh:mm:ss:mmm] text" CR LF; a null text writes the stamp alone.
  virtual void Log(const char* pszText);

  // "name = value", signed decimal or, with bHex, lower-case hexadecimal. Null name: nothing.
  void LogValue(const char* pszName, int nValue, DWORD dwReserved = 0, BOOL bHex = FALSE);
  // "name = text" with the wide text in the ANSI code page. Null name or text: nothing.
  void LogWideValue(const char* pszName, LPCWSTR pText);
  // "Read Data = text". Null text: nothing.
  void LogReadData(const char* pszText);
  void LogEnd();
  // One new communication dump file per call, and its length in the main log.
  void LogDataToPrinter(const BYTE* pData, DWORD cbData);
  void LogDataFromPrinter(const BYTE* pData, DWORD cbData);

  // Starts the next numbered print-stream dump (at logging on and at the start of every job).
  void StartStreamFile();
  // Appends what was written to the printer to the current print-stream dump.
  void AppendStreamData(const BYTE* pData, DWORD cbData);

  // Switches logging on into the printer's folder below the log root. A refused or unusable name
  // leaves logging off and says why in one debug line.
  void EnableLogging(LPCWSTR pFolder);
  // The end of a job: logging off, main log closed, so the next job opens it afresh.
  void DisableLogging();
  bool IsLoggingEnabled() const { return m_bLogging; }

  // The printer whose folder the next EnableLogging uses; set by the port handler.
  void SetPrinterName(LPCWSTR pPrinterName);
  const std::wstring& GetPrinterName() const { return m_strPrinterName; }

  // Parts of a line for callers that compose their own: the stamp with its trailing blank, and raw
  // bytes appended to the main log.
  void WriteTimeStamp();
  void WriteLogFile(const void* pData, DWORD cbData);

private:
  void WriteLine(const std::string& strText);
  void LogCommData(const BYTE* pData, DWORD cbData, bool bToPrinter);
  void CreateCommDataFile(bool bToPrinter);
  void AppendCommDataFile(const BYTE* pData, DWORD cbData);
  void CloseLogFile();

  CRITICAL_SECTION m_csCommData;  // the whole of one communication dump
  CRITICAL_SECTION m_csLogFile;   // every append to the main log; taken last, never before the others
  CRITICAL_SECTION m_csStream;    // the start of and every append to a print-stream dump
  WCHAR m_szLogFile[MAX_PATH] = {};
  HANDLE m_hLogFile = nullptr;  // INVALID_HANDLE_VALUE after a failed open: not retried in this job
  std::wstring m_strStreamFile;    // empty while no dump could be started
  std::wstring m_strCommDataFile;  // empty while no dump could be named
  WCHAR m_szStreamFolder[MAX_PATH] = {};
  WCHAR m_szPrinterFolder[MAX_PATH] = {};
  WCHAR m_szCommDataFolder[MAX_PATH] = {};
  std::atomic<bool> m_bLogging = false;
  std::wstring m_strPrinterName;
  // Length of the application-data folder at the start of the folders above: what lies below it
  // is checked for reparse points before every folder creation.
  size_t m_cchTrustedRoot = 0;
};
