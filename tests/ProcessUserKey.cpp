// A current-user key of the test process's own, for the whole run of the program. The monitor reads
// per-user settings (the test mode, at every job start and every JSON report), tests switch them on
// and off, and test programs run side by side in one Wine prefix: with HKEY_CURRENT_USER redirected
// inside the process, a setting reaches no other test process, and what a process stopped at its
// time limit leaves behind is removed by the next process that gets its id.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class CProcessUserKey {
public:
  CProcessUserKey() : m_strPath(L"Software\\Stelbrin tests\\" + std::to_wstring(GetCurrentProcessId())) {
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strPath.c_str());
    HKEY hKey = nullptr;
    LONG nResult = RegCreateKeyExW(HKEY_CURRENT_USER, m_strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &hKey, nullptr);
    if (nResult == ERROR_SUCCESS) {
      nResult = RegOverridePredefKey(HKEY_CURRENT_USER, hKey);  // it keeps a handle of its own
      RegCloseKey(hKey);
    }
    if (nResult != ERROR_SUCCESS) {
      // Run on, the program would read and change the settings every other test process sees.
      fprintf(stderr, "cannot give the process a current-user key of its own (error %ld)\n", nResult);
      exit(1);
    }
  }
  ~CProcessUserKey() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strPath.c_str());
  }
  CProcessUserKey(const CProcessUserKey&) = delete;
  CProcessUserKey& operator=(const CProcessUserKey&) = delete;

private:
  const std::wstring m_strPath;
};

const CProcessUserKey g_processUserKey;

}  // namespace
