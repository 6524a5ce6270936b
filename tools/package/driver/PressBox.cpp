// Answers the first dialog box of a program, for scripts that run a package under Wine:
//   PressBox PROGRAM_NAME BUTTON_ID [SECONDS]
// waits (60 seconds unless told) for a box of a process started from PROGRAM_NAME ("name.exe"),
// presses the button and prints the box's caption and text. Exit code 0 when a box was answered.

#include "WindowDriver.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Narrow(const std::wstring& strText) {
  std::string strNarrow;
  for (wchar_t ch : strText) strNarrow += ch < 0x80 ? char(ch) : '?';
  return strNarrow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: PressBox PROGRAM_NAME BUTTON_ID [SECONDS]\n");
    return 2;
  }
  DWORD dwSeconds = argc > 3 ? wcstoul(argv[3], nullptr, 10) : 60;
  CWindowDriver driver(argv[1], {TBoxAnswer{_wtoi(argv[2]), L"", {}}});
  for (DWORD dwWaited = 0; dwWaited < dwSeconds * 10 && driver.Seen().empty(); ++dwWaited) Sleep(100);
  std::vector<TSeenBox> vecSeen = driver.Stop();
  if (vecSeen.empty()) {
    std::fprintf(stderr, "PressBox: no box of %s\n", Narrow(argv[1]).c_str());
    return 1;
  }
  std::printf("%s: %s\n", Narrow(vecSeen[0].strCaption).c_str(), Narrow(vecSeen[0].strText).c_str());
  return 0;
}
