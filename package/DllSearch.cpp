#include "DllSearch.h"

#include <windows.h>

#include <string>

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS
constexpr DWORD SYSTEM_AND_USER_FOLDERS = 0x0C00;
// Libraries that Windows versions without SetDefaultDllDirectories would look for beside the
// program: loaded from the system folder first, they are found there from then on.
constexpr LPCWSTR PRELOADED_LIBRARIES[] = {L"version.dll", L"uxtheme.dll",   L"winmm.dll",   L"winmmbase.dll",
                                           L"msimg32.dll", L"setupapi.dll", L"RICHED20.DLL"};
constexpr UINT SYSTEM_FOLDER_CHARS = 520;

using PFN_SetDefaultDllDirectories = BOOL(WINAPI*)(DWORD dwDirectoryFlags);

}  // namespace

void HardenDllSearch() {
  auto pSetDefault = reinterpret_cast<PFN_SetDefaultDllDirectories>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (pSetDefault && pSetDefault(SYSTEM_AND_USER_FOLDERS)) return;
  wchar_t szSystem[SYSTEM_FOLDER_CHARS + 1] = {};
  UINT cchSystem = GetSystemDirectoryW(szSystem, SYSTEM_FOLDER_CHARS + 1);
  bool bFullPaths = cchSystem > 0 && cchSystem <= SYSTEM_FOLDER_CHARS;
  for (LPCWSTR pLibrary : PRELOADED_LIBRARIES) {
    std::wstring strPath = bFullPaths ? std::wstring(szSystem) + L'\\' + pLibrary : std::wstring(pLibrary);
    LoadLibraryExW(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}
