/*
 * Each driver runs one watch thread that repeatedly finds the first unanswered dialog of a watched
 * process, reads it, presses a button and records it. The answer queue, its cursor and the
 * answered handles are touched only by that thread, while the seen boxes are shared with callers
 * under the mutex. The thread starts last in the constructors because m_thread is declared last,
 * so every other member exists before Watch runs.
 */
#include "WindowDriver.h"

#include "Pictures.h"

#include <algorithm>
#include <cwchar>

namespace {

// The pause between searches when no box is found. Stop waits about this long, or longer while a
// box is being answered.
constexpr DWORD POLL_MS = 50;
// A box is given this long to be laid out and painted before it is looked at and answered.
constexpr DWORD SETTLE_MS = 300;
// The stand-in runtime marks its pages with this property: they are not boxes to answer.
constexpr LPCWSTR PAGE_PROPERTY = L"ZKCorePage";
constexpr LPCWSTR DIALOG_CLASS = L"#32770";

std::wstring ClassOf(HWND hWindow) {
  wchar_t szClass[64] = {};
  GetClassNameW(hWindow, szClass, 64);
  return szClass;
}

std::wstring TextOf(HWND hWindow) {
  wchar_t szText[2048] = {};
  GetWindowTextW(hWindow, szText, 2048);
  return szText;
}

// The file name of the process's program, empty when it cannot be learnt.
std::wstring ProgramName(DWORD dwProcessId) {
  HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
  if (!hProcess) return {};
  wchar_t szPath[MAX_PATH] = {};
  DWORD cchPath = MAX_PATH;
  BOOL bKnown = QueryFullProcessImageNameW(hProcess, 0, szPath, &cchPath);
  CloseHandle(hProcess);
  if (!bKnown) return {};
  std::wstring strPath(szPath, cchPath);
  // Keeps what follows the last backslash or slash, so "dir\Setup.exe" gives "Setup.exe". With
  // neither, npos + 1 wraps to 0 and the whole path is kept.
  return strPath.substr(strPath.find_last_of(L"\\/") + 1);
}

struct TBoxSearch {
  const std::function<bool(DWORD)>* pIsWatched;
  const std::vector<HWND>* pAnswered;
  HWND hFound;
};

BOOL CALLBACK FindBoxWindow(HWND hWindow, LPARAM lParam) {
  auto* pSearch = reinterpret_cast<TBoxSearch*>(lParam);
  DWORD dwProcessId = 0;
  GetWindowThreadProcessId(hWindow, &dwProcessId);
  // The cheap window tests come first. The process test comes last because the program-name form
  // opens the process for each candidate.
  if (!IsWindowVisible(hWindow) || GetPropW(hWindow, PAGE_PROPERTY) || ClassOf(hWindow) != DIALOG_CLASS ||
      std::find(pSearch->pAnswered->begin(), pSearch->pAnswered->end(), hWindow) != pSearch->pAnswered->end() ||
      !(*pSearch->pIsWatched)(dwProcessId)) {
    return TRUE;
  }
  pSearch->hFound = hWindow;
  return FALSE;
}

BOOL CALLBACK DescribeControl(HWND hControl, LPARAM lParam) {
  auto* pSeen = reinterpret_cast<TSeenBox*>(lParam);
  std::wstring strClass = ClassOf(hControl);
  // Hidden controls are skipped, so the button list holds only what a user could press.
  if (!IsWindowVisible(hControl)) return TRUE;
  if (_wcsicmp(strClass.c_str(), L"Static") == 0) {
    std::wstring strText = TextOf(hControl);
    // Static texts are joined with newlines in enumeration order, and empty ones add nothing.
    if (!strText.empty()) pSeen->strText += (pSeen->strText.empty() ? L"" : L"\n") + strText;
  } else if (_wcsicmp(strClass.c_str(), L"Button") == 0) {
    pSeen->vecButtons.push_back(GetDlgCtrlID(hControl));
    // The default button is drawn as such: what the box's owner chose shows in its style.
    if ((GetWindowLongW(hControl, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) pSeen->nDefaultButton = GetDlgCtrlID(hControl);
  }
  return TRUE;
}

}  // namespace

CWindowDriver::CWindowDriver(DWORD dwProcessId, std::vector<TBoxAnswer> vecAnswers, std::wstring strPictureFolder)
    : m_isWatched([dwProcessId](DWORD dwOther) { return dwOther == dwProcessId; }),
      m_vecAnswers(std::move(vecAnswers)),
      m_strPictureFolder(std::move(strPictureFolder)),
      m_thread(&CWindowDriver::Watch, this) {}

CWindowDriver::CWindowDriver(const std::wstring& strProgramName, std::vector<TBoxAnswer> vecAnswers)
    : m_isWatched([strProgramName](DWORD dwProcessId) { return _wcsicmp(ProgramName(dwProcessId).c_str(), strProgramName.c_str()) == 0; }),
      m_vecAnswers(std::move(vecAnswers)),
      m_thread(&CWindowDriver::Watch, this) {}

CWindowDriver::~CWindowDriver() { Stop(); }

std::vector<TSeenBox> CWindowDriver::Seen() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecSeen;
}

std::vector<TSeenBox> CWindowDriver::Stop() {
  // The flag is read at the top of each loop, so the thread ends after its current search or
  // answer.
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecSeen;
}

void CWindowDriver::Watch() {
  while (!m_bStop) {
    // A destroyed box's handle may come back for a new window.
    std::erase_if(m_vecAnswered, [](HWND hBox) { return !IsWindow(hBox); });
    if (HWND hBox = FindNewBox()) {
      Answer(hBox);
    } else {
      Sleep(POLL_MS);
    }
  }
}

HWND CWindowDriver::FindNewBox() {
  TBoxSearch search{&m_isWatched, &m_vecAnswered, nullptr};
  EnumWindows(FindBoxWindow, reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

void CWindowDriver::Answer(HWND hBox) {
  // The stop flag is not checked during this wait.
  Sleep(SETTLE_MS);
  TSeenBox seen;
  seen.strCaption = TextOf(hBox);
  EnumChildWindows(hBox, DescribeControl, reinterpret_cast<LPARAM>(&seen));
  TBoxAnswer answer;
  // Queued answers are used in order, one per box. After the last one, the box's default button is
  // pressed, or IDCANCEL when no button has the default style.
  if (m_nNextAnswer < m_vecAnswers.size()) {
    answer = m_vecAnswers[m_nNextAnswer++];
  } else {
    answer.nButton = seen.nDefaultButton ? seen.nDefaultButton : IDCANCEL;
  }
  if (!answer.strPicture.empty()) SaveWindowPicture(hBox, m_strPictureFolder + L"\\" + answer.strPicture + L".png");
  if (answer.beforePress) answer.beforePress();
  // The click is posted rather than sent, so this thread never waits on the box's thread. It has
  // the shape a real click produces, with a null handle when the box has no control of that id.
  PostMessageW(hBox, WM_COMMAND, MAKEWPARAM(answer.nButton, BN_CLICKED), LPARAM(GetDlgItem(hBox, answer.nButton)));
  seen.nPressed = answer.nButton;
  // Remembered so that the box, which stays open until its owner handles the click, is not
  // answered again.
  m_vecAnswered.push_back(hBox);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecSeen.push_back(std::move(seen));
}
