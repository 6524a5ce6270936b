/*
 * Shows the runtime's pages: modal wizard pages whose outcome the package's callback decides, and
 * one modeless progress page held in g_pProgress. The package has no message loop of its own, so
 * the progress page is served when the package calls back into the runtime. Scripted steps run one
 * per timer tick on a shown page, but in a row on the progress page when the package asks about a
 * file. A busy count keeps the pump from being entered again from inside a callback or another
 * pump.
 */
#include "ZKPages.h"

#include "Pictures.h"
#include "TextFiles.h"
#include "ZKCoreResources.h"
#include "ZKRuntime.h"

#include <commctrl.h>

#include <memory>
#include <string>

namespace {

constexpr UINT_PTR STEP_TIMER = 1;
// A person's pace is not needed, only time for the page to be painted between steps.
constexpr UINT STEP_DELAY_MS = 150;
constexpr LPCWSTR PROGRESS_DIALOG = L"DLGPROGRESS";
constexpr LPCWSTR PROGRESS_NAME = L"progress";

struct TPage {
  std::wstring strName;
  ZKPAGECALLBACK pCallback = nullptr;
  bool bModal = true;
  TPageSteps steps;
  size_t nNextStep = 0;
  HWND hWnd = nullptr;
  HBITMAP hPicture = nullptr;
};

// The progress page while it is up.
std::unique_ptr<TPage> g_pProgress;
// Above 0 while the runtime is inside a call of the package's callback or dispatching messages.
int g_nBusy = 0;

// Counts up when made and down when gone, so the count stays right on every way out of the scope.
class CBusyScope {
public:
  CBusyScope() { ++g_nBusy; }
  ~CBusyScope() { --g_nBusy; }
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;
};

int CallPackage(const TPage& page, int nEvent, int nControlId) {
  CBusyScope busy;
  return page.pCallback(nEvent, page.hWnd, nControlId);
}

void PumpMessages() {
  CBusyScope busy;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again and pumping stops, so the loop further out still sees it and ends.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    if (g_pProgress && IsDialogMessageW(g_pProgress->hWnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Dispatches the thread's messages for a while: the page is painted meanwhile.
void PumpFor(DWORD dwMilliseconds) {
  DWORD dwStart = GetTickCount();
  // For 200 ms: pump, then sleep until input arrives or the time runs out. A message at 40 ms
  // wakes it to pump and wait at most 160 ms more. Unsigned subtraction keeps the elapsed time
  // right when the tick count wraps.
  for (DWORD dwElapsed = 0; dwElapsed < dwMilliseconds; dwElapsed = GetTickCount() - dwStart) {
    PumpMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, dwMilliseconds - dwElapsed, QS_ALLINPUT);
  }
}

bool IsUsable(HWND hControl) {
  // Reads the WS_VISIBLE style bit rather than IsWindowVisible, so a control counts as shown
  // before its page is.
  return hControl && IsWindowEnabled(hControl) && (GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE);
}

std::wstring WindowText(HWND hWindow) {
  wchar_t szText[1024] = {};
  GetWindowTextW(hWindow, szText, 1024);
  return szText;
}

// "page <name> shown: 1=on 2=on 3=off ..." for the controls the package knows.
void RecordShown(const TPage& page) {
  std::wstring strLine = L"page " + page.strName + L" shown:";
  for (int nId : {CONTROL_NEXT, CONTROL_CANCEL, CONTROL_BACK, CONTROL_FOLDER_EDIT, CONTROL_BROWSE}) {
    HWND hControl = GetDlgItem(page.hWnd, nId);
    if (!hControl) continue;
    bool bVisible = (GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0;
    strLine += L" " + std::to_wstring(nId) + L"=" + (!bVisible ? L"hidden" : IsWindowEnabled(hControl) ? L"on" : L"off");
  }
  if (page.strName == PAGE_SELECT_FOLDER) strLine += L" folder=" + WindowText(GetDlgItem(page.hWnd, CONTROL_FOLDER_EDIT));
  CZKRuntime::Get().Record(strLine);
}

std::wstring FileText(const std::wstring& strPath) {
  std::wstring strText;
  // Lines are joined with CRLF, which multi-line controls need to break lines. A missing file
  // gives empty text.
  for (const std::wstring& strLine : ReadTextLines(strPath)) strText += strLine + L"\r\n";
  return strText;
}

void FillPage(TPage& page) {
  CZKRuntime& runtime = CZKRuntime::Get();
  HWND hPage = page.hWnd;
  SetWindowTextW(hPage, runtime.Evaluate(L"%APPTITLE%").c_str());
  SetDlgItemTextW(hPage, IDC_PAGE_HEADING, runtime.PageHeading(page.strName).c_str());
  std::wstring strNext = runtime.Evaluate(L"%ZKDLGNEXTC%");
  if (!strNext.empty()) SetDlgItemTextW(hPage, CONTROL_NEXT, strNext.c_str());
  bool bWelcome = page.strName == PAGE_WELCOME;
  // The welcome page shows the watermark and other pages show the header. The page owns the bitmap
  // and deletes it in WM_NCDESTROY.
  page.hPicture = LoadPicture(runtime.Evaluate(bWelcome ? L"%ZKWIZWATERM%" : L"%ZKWIZHEADER%"));
  if (page.hPicture) SendDlgItemMessageW(hPage, IDC_PAGE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(page.hPicture));
  if (bWelcome) {
    SetDlgItemTextW(hPage, IDC_PAGE_TEXT, FileText(runtime.Evaluate(L"%ZKWELCRTF%")).c_str());
  } else if (page.strName == PAGE_SELECT_FOLDER) {
    SetDlgItemTextW(hPage, IDC_PAGE_TEXT, runtime.Evaluate(L"%DLGSELPROMPT%").c_str());
    SetDlgItemTextW(hPage, CONTROL_FOLDER_EDIT, runtime.Evaluate(L"%DLGSELPATH%").c_str());
  }
}

void RunStep(TPage& page, const TPageStep& step) {
  CZKRuntime& runtime = CZKRuntime::Get();
  std::wstring strStep = L"step " + step.strAction + (step.strArgument.empty() ? L"" : L" " + step.strArgument);
  if (step.strAction == L"shot") {
    // Painted at once, so the picture shows no stale controls. PumpFor is passed as the wait so
    // this page keeps being painted while the capture waits.
    RedrawWindow(page.hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    bool bSaved = SaveWindowPicture(page.hWnd, runtime.Script().ShotFolder() + L"\\" + step.strArgument + L".png", PumpFor);
    runtime.Record(strStep + (bSaved ? L"" : L" failed"));
  } else if (step.strAction == L"press") {
    int nId = _wtoi(step.strArgument.c_str());
    HWND hButton = GetDlgItem(page.hWnd, nId);
    // A hidden or disabled control is left alone and recorded as ignored.
    if (!IsUsable(hButton)) {
      runtime.Record(strStep + L" ignored: disabled");
      return;
    }
    runtime.Record(strStep);
    SendMessageW(page.hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), LPARAM(hButton));
  } else if (step.strAction == L"text") {
    HWND hEdit = GetDlgItem(page.hWnd, CONTROL_FOLDER_EDIT);
    if (!IsUsable(hEdit)) {
      runtime.Record(strStep + L" ignored: disabled");
      return;
    }
    runtime.Record(strStep);
    SetWindowTextW(hEdit, step.strArgument.c_str());
  } else if (step.strAction == L"close") {
    runtime.Record(strStep);
    SendMessageW(page.hWnd, WM_CLOSE, 0, 0);
  } else if (step.strAction == L"return" && page.bModal) {
    runtime.Record(strStep);
    EndDialog(page.hWnd, _wtoi(step.strArgument.c_str()));
  } else {
    runtime.Record(strStep + L" unknown");
  }
}

void RunNextStep(TPage& page) {
  if (page.nNextStep >= page.steps.size()) return;
  // Each tick runs one step and re-arms the one-shot timer while the page exists and steps remain,
  // leaving STEP_DELAY_MS of message handling between steps.
  TPageStep step = page.steps[page.nNextStep++];
  RunStep(page, step);
  if (IsWindow(page.hWnd) && page.nNextStep < page.steps.size()) SetTimer(page.hWnd, STEP_TIMER, STEP_DELAY_MS, nullptr);
}

// A wizard page ends on Next, Cancel and Back; the progress page only when the package closes it.
void Answer(const TPage& page, int nAnswer) {
  if (page.bModal && (nAnswer == PAGE_NEXT || nAnswer == PAGE_CANCEL || nAnswer == PAGE_BACK)) {
    EndDialog(page.hWnd, nAnswer);
  }
}

INT_PTR CALLBACK PageProc(HWND hPage, UINT uMessage, WPARAM wParam, LPARAM lParam) {
  auto* pPage = reinterpret_cast<TPage*>(GetWindowLongPtrW(hPage, DWLP_USER));
  switch (uMessage) {
    case WM_INITDIALOG:
      pPage = reinterpret_cast<TPage*>(lParam);
      SetWindowLongPtrW(hPage, DWLP_USER, lParam);
      // Marks the window as a runtime page, so watchers of dialog boxes pass it by.
      SetPropW(hPage, PAGE_PROPERTY, HANDLE(1));
      pPage->hWnd = hPage;
      // The page is filled before the package's callback sees it and recorded after, so the record
      // shows the controls as the callback left them.
      FillPage(*pPage);
      CallPackage(*pPage, PAGE_EVENT_SHOWN, 0);
      RecordShown(*pPage);
      if (!pPage->steps.empty()) SetTimer(hPage, STEP_TIMER, STEP_DELAY_MS, nullptr);
      // The package's callback chooses the focus.
      return FALSE;
    case WM_COMMAND:
      if (pPage && HIWORD(wParam) == BN_CLICKED) {
        int nId = LOWORD(wParam);
        if (nId == CONTROL_NEXT || nId == CONTROL_CANCEL || nId == CONTROL_BACK || nId == CONTROL_BROWSE) {
          Answer(*pPage, CallPackage(*pPage, PAGE_EVENT_BUTTON, nId));
        }
      }
      return TRUE;
    case WM_CLOSE:
      if (pPage) Answer(*pPage, CallPackage(*pPage, PAGE_EVENT_CLOSE, 0));
      return TRUE;
    case WM_TIMER:
      // The timer is killed first; RunNextStep arms it again only while another step remains.
      KillTimer(hPage, STEP_TIMER);
      if (pPage) RunNextStep(*pPage);
      return TRUE;
    case WM_ZK_CLOSE_PROGRESS:
      CZKRuntime::Get().Record(
          L"page progress closed: bar=" +
          std::to_wstring(SendDlgItemMessageW(hPage, CONTROL_PROGRESS_BAR, PBM_GETPOS, 0, 0)) +
          L" text=" + WindowText(GetDlgItem(hPage, CONTROL_PROGRESS_TEXT)));
      DestroyWindow(hPage);
      return TRUE;
    case WM_NCDESTROY:
      RemovePropW(hPage, PAGE_PROPERTY);
      if (pPage && pPage->hPicture) DeleteObject(pPage->hPicture);
      // WM_NCDESTROY is the window's last message, so the progress TPage is freed here whatever
      // destroyed the window. pPage is not used after this point.
      if (g_pProgress && g_pProgress->hWnd == hPage) g_pProgress.reset();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int ShowWizardPage(LPCWSTR pPageName, ZKPAGECALLBACK pCallback) {
  CZKRuntime& runtime = CZKRuntime::Get();
  TPage page{pPageName, pCallback, true, {}, 0, nullptr, nullptr};
  // With a script loaded, a page the script does not mention is cancelled without being shown, so
  // a test never blocks on it. Without a script, the page waits for a person.
  if (runtime.Script().IsLoaded()) {
    std::optional<TPageSteps> steps = runtime.Script().TakePageSteps(pPageName);
    if (!steps) {
      runtime.Record(L"page " + page.strName + L": nothing scripted, cancelled");
      return PAGE_RESULT_CANCELLED;
    }
    page.steps = std::move(*steps);
  }
  // page lives on this stack frame until the modal loop returns. A failure to create the dialog
  // comes back as -1 and is recorded and returned like any other result.
  INT_PTR nResult = DialogBoxParamW(runtime.Module(), pPageName, nullptr, PageProc, LPARAM(&page));
  runtime.Record(L"page " + page.strName + L" result " + std::to_wstring(nResult));
  return int(nResult);
}

HWND ShowProgressPage(ZKPAGECALLBACK pCallback) {
  // Destroying an earlier progress page clears g_pProgress through its WM_NCDESTROY before the new
  // page is made.
  CloseProgressPage();
  // Set before creation, because WM_INITDIALOG and the package's shown event arrive inside
  // CreateDialogParamW.
  g_pProgress = std::make_unique<TPage>(TPage{PROGRESS_NAME, pCallback, false, {}, 0, nullptr, nullptr});
  HWND hPage = CreateDialogParamW(CZKRuntime::Get().Module(), PROGRESS_DIALOG, nullptr, PageProc,
                                  LPARAM(g_pProgress.get()));
  if (!hPage) {
    g_pProgress.reset();
    return nullptr;
  }
  ShowWindow(hPage, SW_SHOW);
  UpdateWindow(hPage);
  return hPage;
}

void PumpProgressPage() {
  // Skipped inside the package's callback or a running pump, so messages are never dispatched from
  // within their own handling.
  if (g_pProgress && g_nBusy == 0) PumpMessages();
}

void RunProgressSteps(const TPageSteps& steps) {
  for (const TPageStep& step : steps) {
    // A step may close the page, and the remaining steps are then dropped.
    if (!g_pProgress) return;
    RunStep(*g_pProgress, step);
  }
}

void CloseProgressPage() {
  if (g_pProgress) DestroyWindow(g_pProgress->hWnd);
}
