// The stand-in of the driver installer Hovenor.exe, which the package starts from the folder it
// extracted the drivers into. It installs nothing: it records where and how it was started, into
// the file named by HOVENOR_RECORD, else into "Hovenor.started.txt" beside itself.

#include "TextFiles.h"

#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath() {
  wchar_t szPath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, szPath, MAX_PATH);
  return szPath;
}

std::wstring RecordPath(const std::wstring& strProgram) {
  wchar_t szRecord[MAX_PATH] = {};
  DWORD cch = GetEnvironmentVariableW(L"HOVENOR_RECORD", szRecord, MAX_PATH);
  if (cch > 0 && cch < MAX_PATH) return szRecord;
  return strProgram.substr(0, strProgram.find_last_of(L'\\') + 1) + L"Hovenor.started.txt";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPWSTR /*pCommandLine*/, int /*nShowMode*/) {
  std::wstring strProgram = ModulePath();
  wchar_t szDirectory[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, szDirectory);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  int nShowMode = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

  // Written whole and then renamed into place, so a reader never sees half a record.
  std::wstring strRecord = RecordPath(strProgram);
  std::wstring strPartial = strRecord + L".partial";
  DeleteFileW(strPartial.c_str());
  AppendTextLine(strPartial, L"program=" + strProgram);
  AppendTextLine(strPartial, L"directory=" + std::wstring(szDirectory));
  AppendTextLine(strPartial, L"commandline=" + std::wstring(GetCommandLineW()));
  AppendTextLine(strPartial, L"show=" + std::to_wstring(nShowMode));
  return MoveFileExW(strPartial.c_str(), strRecord.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
