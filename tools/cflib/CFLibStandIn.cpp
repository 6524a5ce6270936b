// A stand-in of the Kiaro printers' status library for the tests: the four exports the monitor
// calls, answered from a scenario. The scenario is the text file whose path the open call brings
// (the driver's "<manufacturer>.ini"), one "key=value" a line, numbers in C notation:
//
//   open=fail             the open call gives no port handle
//   reopen=fail           every open after the first gives none
//   reopen-once=1         the first status call asks for the port to be reopened (0x30002058)
//   result=<code>         the status call fails with the code
//   main=<status>         the record's main status (low byte the state, bit 31 warnings present)
//   warnings=<codes>      up to ten codes, blank-separated; errors= and further= alike
//   levels=<bytes>        up to eight level bytes
//   maintenance=<letter>  the fifth byte of the maintenance information
//   maintenance-result=<code>  the maintenance call fails with the code
//   signal=<event>        the open call sets the named event,
//   await=<event>         and then waits for this one (at most 10 s)
//
// Every call is appended with its arguments and answer to "<scenario path>.calls", and the
// library's unloading as "unloaded". Built a second time without CFTReceiveMaintenanceExp, as
// the libraries of older drivers come.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD RECORD_SIZE = 88;
constexpr DWORD RECORD_LEVEL_POINTER = 80;
constexpr DWORD LEVEL_BUFFER_SIZE = 8;
constexpr DWORD MAINTENANCE_BUFFER_SIZE = 255;
constexpr DWORD REOPEN_PORT = 0x30002058;
constexpr DWORD INVALID_ARGUMENT = 0x30000001;
constexpr DWORD INVALID_HANDLE = 0x30008001;
constexpr DWORD AWAIT_LIMIT_MS = 10000;

std::wstring g_strScenarioPath;  // of the last open
std::map<std::string, std::string> g_mapScenario;
UINT_PTR g_nNextHandle = 0x1001;
int g_nOpens = 0;
int g_nStatusCalls = 0;
bool g_bReopenFailed = false;

std::string Utf8(LPCWSTR pText) {
  if (!pText) return "(null)";
  const int cb = WideCharToMultiByte(CP_UTF8, 0, pText, -1, nullptr, 0, nullptr, nullptr);
  std::string strText(cb > 0 ? cb - 1 : 0, '\0');
  if (cb > 1) WideCharToMultiByte(CP_UTF8, 0, pText, -1, strText.data(), cb, nullptr, nullptr);
  return strText;
}

std::string Hex(UINT_PTR nValue) {
  char szText[32];
  snprintf(szText, sizeof(szText), "0x%llX", static_cast<unsigned long long>(nValue));
  return szText;
}

void LogCall(const std::string& strLine) {
  if (g_strScenarioPath.empty()) return;
  const std::wstring strLog = g_strScenarioPath + L".calls";
  HANDLE hFile = CreateFileW(strLog.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  const std::string strText = strLine + "\n";
  DWORD cbWritten = 0;
  WriteFile(hFile, strText.data(), static_cast<DWORD>(strText.size()), &cbWritten, nullptr);
  CloseHandle(hFile);
}

void ReadScenario(LPCWSTR pPath) {
  g_mapScenario.clear();
  HANDLE hFile = CreateFileW(pPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  std::string strText;
  char achBuffer[4096];
  DWORD cbRead = 0;
  while (ReadFile(hFile, achBuffer, sizeof(achBuffer), &cbRead, nullptr) && cbRead != 0) strText.append(achBuffer, cbRead);
  CloseHandle(hFile);
  std::istringstream lines(strText);
  std::string strLine;
  while (std::getline(lines, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    const size_t nEqual = strLine.find('=');
    if (nEqual != std::string::npos) g_mapScenario[strLine.substr(0, nEqual)] = strLine.substr(nEqual + 1);
  }
}

std::string Setting(const char* pszKey) {
  auto setting = g_mapScenario.find(pszKey);
  return setting == g_mapScenario.end() ? std::string() : setting->second;
}

std::vector<unsigned long> Numbers(const char* pszKey) {
  std::vector<unsigned long> vecNumbers;
  std::istringstream words(Setting(pszKey));
  std::string strWord;
  while (words >> strWord) vecNumbers.push_back(strtoul(strWord.c_str(), nullptr, 0));
  return vecNumbers;
}

void PutCodes(BYTE* pRecord, DWORD dwOffset, const char* pszKey) {
  const std::vector<unsigned long> vecCodes = Numbers(pszKey);
  for (size_t i = 0; i < vecCodes.size() && i < 10; ++i) {
    const WORD wCode = static_cast<WORD>(vecCodes[i]);
    memcpy(pRecord + dwOffset + 2 * i, &wCode, 2);
  }
}

bool IsClear(const BYTE* pBytes, size_t cb) {
  for (size_t i = 0; i < cb; ++i)
    if (pBytes[i]) return false;
  return true;
}

}  // namespace

extern "C" {

__declspec(dllexport) void* WINAPI CFTOpenPortSpExp(LPCWSTR pModel, LPCWSTR pPortName, DWORD dwReserved,
                                                    LPCWSTR pModelFile) {
  if (pModelFile && *pModelFile) {
    g_strScenarioPath = pModelFile;
    ReadScenario(pModelFile);
  }
  ++g_nOpens;
  UINT_PTR nHandle = g_nNextHandle++;
  if (Setting("open") == "fail" || (g_nOpens > 1 && Setting("reopen") == "fail")) nHandle = 0;
  g_bReopenFailed = nHandle == 0 && g_nOpens > 1;
  LogCall("CFTOpenPortSpExp(\"" + Utf8(pModel) + "\", \"" + Utf8(pPortName) + "\", " + std::to_string(dwReserved) +
          ", \"" + Utf8(pModelFile) + "\") = " + Hex(nHandle));
  const std::string strEvent = Setting("signal");
  if (!strEvent.empty()) {
    if (HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, strEvent.c_str())) {
      SetEvent(hEvent);
      CloseHandle(hEvent);
    }
  }
  const std::string strAwait = Setting("await");
  if (!strAwait.empty()) {
    if (HANDLE hEvent = OpenEventA(SYNCHRONIZE, FALSE, strAwait.c_str())) {
      WaitForSingleObject(hEvent, AWAIT_LIMIT_MS);
      CloseHandle(hEvent);
    }
  }
  return reinterpret_cast<void*>(nHandle);
}

__declspec(dllexport) DWORD WINAPI CFTClosePortExp(void* hPort) {
  LogCall("CFTClosePortExp(" + Hex(reinterpret_cast<UINT_PTR>(hPort)) + ")");
  return 0;
}

__declspec(dllexport) DWORD WINAPI CFTGetPrinterStatusExp(void* hPort, BYTE* pRecord) {
  ++g_nStatusCalls;
  DWORD dwResult = 0;
  std::string strCall = "CFTGetPrinterStatusExp(" + Hex(reinterpret_cast<UINT_PTR>(hPort));
  BYTE* pLevels = nullptr;
  if (!pRecord) {
    dwResult = INVALID_ARGUMENT;
    strCall += ", null";
  } else {
    DWORD cbSize = 0;
    memcpy(&cbSize, pRecord, 4);
    memcpy(&pLevels, pRecord + RECORD_LEVEL_POINTER, sizeof(pLevels));
    // What the caller handed over: the size, whether bytes 4 to 79 and the level buffer were clear.
    const bool bClear = IsClear(pRecord + 4, RECORD_LEVEL_POINTER - 4) && (!pLevels || IsClear(pLevels, LEVEL_BUFFER_SIZE));
    strCall += ", size " + std::to_string(cbSize) + (pLevels ? ", levels" : ", no levels") + (bClear ? ", clear" : ", dirty");
    if (cbSize != RECORD_SIZE || !pLevels) dwResult = INVALID_ARGUMENT;
  }
  // A port whose reopening failed is still asked with handle 0; the library answers it.
  if (dwResult == 0 && !hPort && !g_bReopenFailed) dwResult = INVALID_HANDLE;
  if (dwResult == 0 && g_nStatusCalls == 1 && Setting("reopen-once") == "1") dwResult = REOPEN_PORT;
  if (dwResult == 0 && !Setting("result").empty()) dwResult = static_cast<DWORD>(strtoul(Setting("result").c_str(), nullptr, 0));
  if (dwResult == 0) {
    const DWORD dwMain = static_cast<DWORD>(strtoul(Setting("main").c_str(), nullptr, 0));
    memcpy(pRecord + 4, &dwMain, 4);
    PutCodes(pRecord, 8, "warnings");
    PutCodes(pRecord, 28, "errors");
    PutCodes(pRecord, 48, "further");
    const std::vector<unsigned long> vecLevels = Numbers("levels");
    for (size_t i = 0; i < vecLevels.size() && i < LEVEL_BUFFER_SIZE; ++i) pLevels[i] = static_cast<BYTE>(vecLevels[i]);
  }
  LogCall(strCall + ") = " + Hex(dwResult));
  return dwResult;
}

#ifndef CFLIB_WITHOUT_MAINTENANCE
__declspec(dllexport) DWORD WINAPI CFTReceiveMaintenanceExp(void* hPort, DWORD dwKind, DWORD dwReserved, BYTE* pBuffer,
                                                            DWORD cbBuffer, DWORD dwCount) {
  DWORD dwResult = 0;
  if (!pBuffer || cbBuffer < 5) dwResult = INVALID_ARGUMENT;
  if (dwResult == 0 && !Setting("maintenance-result").empty())
    dwResult = static_cast<DWORD>(strtoul(Setting("maintenance-result").c_str(), nullptr, 0));
  const bool bClear = pBuffer && IsClear(pBuffer, cbBuffer < MAINTENANCE_BUFFER_SIZE ? cbBuffer : MAINTENANCE_BUFFER_SIZE);
  if (dwResult == 0) {
    // A maintenance record: a four-byte header, then the model letter.
    memcpy(pBuffer, "MNT1", 4);
    const std::string strLetter = Setting("maintenance");
    pBuffer[4] = strLetter.empty() ? 0 : static_cast<BYTE>(strLetter[0]);
  }
  LogCall("CFTReceiveMaintenanceExp(" + Hex(reinterpret_cast<UINT_PTR>(hPort)) + ", " + Hex(dwKind) + ", " +
          std::to_string(dwReserved) + ", " + (bClear ? "clear" : "dirty") + ", " + std::to_string(cbBuffer) + ", " +
          std::to_string(dwCount) + ") = " + Hex(dwResult));
  return dwResult;
}
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved) {
  // Unloaded by FreeLibrary (not by the process's end): the caller gave the library back.
  if (dwReason == DLL_PROCESS_DETACH && !pReserved) LogCall("unloaded");
  return TRUE;
}

}  // extern "C"
