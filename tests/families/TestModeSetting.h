#pragma once
// The current user's test mode, on for as long as the object lives: the monitor then puts the
// printers' own texts into the JSON report. The user key is the test process's own
// (tests/ProcessUserKey.cpp): no other test sees the setting.

#include <windows.h>

class CTestModeSetting {
public:
  CTestModeSetting() {
    const DWORD dwOn = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, KEY, L"TestMode", REG_DWORD, &dwOn, sizeof(dwOn));
  }
  ~CTestModeSetting() { RegDeleteKeyValueW(HKEY_CURRENT_USER, KEY, L"TestMode"); }
  CTestModeSetting(const CTestModeSetting&) = delete;
  CTestModeSetting& operator=(const CTestModeSetting&) = delete;

private:
  static constexpr const wchar_t* KEY = L"SOFTWARE\\Dastrel\\VornDrivers";
};
