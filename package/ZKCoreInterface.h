#pragma once
// The calls between the package and its runtime library ZKCore.dll, which the package carries in its
// runtime archive and binds by name. Texts are UTF-16; buffer sizes are in bytes.

#include <windows.h>

// Events a page callback receives.
enum EPageEvent : int {
  PAGE_EVENT_SHOWN = 0,   // the page is being shown
  PAGE_EVENT_BUTTON = 1,  // a button was pressed; the control id names it
  PAGE_EVENT_CLOSE = 3,   // the page's close request
};

// What a page callback answers.
enum EPageAnswer : int {
  PAGE_STAY = 0,
  PAGE_NEXT = 1,
  PAGE_CANCEL = 2,
  PAGE_BACK = 3,
};

// What ShowDialogBox returns besides "go on" (any other value).
enum EPageResult : int {
  PAGE_RESULT_CANCELLED = 2,
  PAGE_RESULT_BACK = 3,
  PAGE_RESULT_END_PACKAGE = 4,
  // From the folder page: the package ends with exit code 3 after a successful run.
  PAGE_RESULT_EXIT_CODE_3 = -5001,
};

// Control ids on the pages.
enum EPageControl : int {
  CONTROL_NEXT = 1,
  CONTROL_CANCEL = 2,
  CONTROL_BACK = 3,
  CONTROL_FOLDER_EDIT = 20,    // folder page
  CONTROL_BROWSE = 21,         // folder page
  CONTROL_PROGRESS_BAR = 20,   // progress page
  CONTROL_PROGRESS_TEXT = 21,  // progress page
};

// Posted to the progress page, with both parameters 0, to close it.
constexpr UINT WM_ZK_CLOSE_PROGRESS = 1038;

// CheckFileProp's answers; any other value means "write the file to the path".
enum ECheckFileAnswer : int {
  CHECK_FILE_SKIP = 0,
  CHECK_FILE_REDIRECTED = 2,  // the buffer now holds another target path
};

// The page names of the wizard.
constexpr LPCWSTR PAGE_WELCOME = L"dlgwizwelc";
constexpr LPCWSTR PAGE_SELECT_FOLDER = L"dlgwizseldir";

using ZKPAGECALLBACK = int(CALLBACK*)(int nEvent, HWND hPage, int nControlId);

using PFN_InitSFX = BOOL(WINAPI*)(HINSTANCE hInstance);
using PFN_SetVar = BOOL(WINAPI*)(LPCWSTR pName, LPCWSTR pValue);
// The result stays owned by the library.
using PFN_EvalVar = LPCWSTR(WINAPI*)(LPCWSTR pText);
// The result is written into the buffer, zero-terminated and cut to fit.
using PFN_EvalVarBuf = LPWSTR(WINAPI*)(LPCWSTR pText, LPWSTR pBuffer, DWORD cbBuffer);
using PFN_ShowDialogBox = int(WINAPI*)(LPCWSTR pPageName, ZKPAGECALLBACK pCallback);
// Shows the progress page without waiting.
using PFN_ShowProgressBox = HWND(WINAPI*)(ZKPAGECALLBACK pCallback);
using PFN_ZKDlgGetDlgItem = HWND(WINAPI*)(HWND hPage, int nControlId);
// nReserved is 0; the buffer holds the target path.
using PFN_CheckFileProp = int(WINAPI*)(int nReserved, LPWSTR pTarget, DWORD cbTarget);
