// The stand-in of the package runtime library ZKCore.dll: every function the package binds, with
// the behaviour the package relies on, driven by a test script where a user would act.

#include "ZKCoreInterface.h"
#include "ZKPages.h"
#include "ZKRuntime.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <type_traits>

namespace {

// EvalVar's result, which stays owned by the library until the next call.
std::wstring g_strEvaluated;

// The package's per-file question: the first matching rule of the script or of zkfprop.dat.
int AnswerFileQuestion(LPWSTR pTarget, DWORD cbTarget) {
  CZKRuntime& runtime = CZKRuntime::Get();
  size_t cchTarget = cbTarget / sizeof(wchar_t);
  std::wstring strTarget(pTarget, wcsnlen(pTarget, cchTarget));
  if (std::optional<TPageSteps> steps = runtime.Script().TakeProgressSteps(strTarget)) RunProgressSteps(*steps);
  int nAnswer = 1;
  if (const TFileRule* pRule = runtime.Script().FindFileRule(strTarget)) {
    if (pRule->answer == EFileAnswer::Skip) {
      nAnswer = CHECK_FILE_SKIP;
    } else if (pRule->answer == EFileAnswer::Redirect && cchTarget > 0) {
      size_t cchCopied = std::min(pRule->strPath.size(), cchTarget - 1);
      std::copy_n(pRule->strPath.c_str(), cchCopied, pTarget);
      pTarget[cchCopied] = L'\0';
      nAnswer = CHECK_FILE_REDIRECTED;
    }
  }
  runtime.Record(L"CheckFileProp " + strTarget + L" -> " + std::to_wstring(nAnswer) +
                 (nAnswer == CHECK_FILE_REDIRECTED ? L" " + std::wstring(pTarget) : L""));
  return nAnswer;
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI InitSFX(HINSTANCE /*hInstance*/) {
  CZKRuntime& runtime = CZKRuntime::Get();
  runtime.CrashIfScripted(L"InitSFX");
  runtime.Record(L"InitSFX");
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI SetVar(LPCWSTR pName, LPCWSTR pValue) {
  CZKRuntime& runtime = CZKRuntime::Get();
  runtime.CrashIfScripted(L"SetVar");
  // The package sets its variables again once the extraction is over: the progress page gets to
  // see its close message.
  PumpProgressPage();
  runtime.SetVar(pName ? pName : L"", pValue ? pValue : L"");
  return TRUE;
}

__declspec(dllexport) LPCWSTR WINAPI EvalVar(LPCWSTR pText) {
  g_strEvaluated = CZKRuntime::Get().Evaluate(pText ? pText : L"");
  return g_strEvaluated.c_str();
}

__declspec(dllexport) LPWSTR WINAPI EvalVarBuf(LPCWSTR pText, LPWSTR pBuffer, DWORD cbBuffer) {
  size_t cchBuffer = cbBuffer / sizeof(wchar_t);
  if (!pBuffer || cchBuffer == 0) return pBuffer;
  std::wstring strResult = CZKRuntime::Get().Evaluate(pText ? pText : L"");
  size_t cchCopied = std::min(strResult.size(), cchBuffer - 1);
  std::copy_n(strResult.c_str(), cchCopied, pBuffer);
  pBuffer[cchCopied] = L'\0';
  return pBuffer;
}

__declspec(dllexport) int WINAPI ShowDialogBox(LPCWSTR pPageName, ZKPAGECALLBACK pCallback) {
  CZKRuntime::Get().CrashIfScripted(L"ShowDialogBox");
  return ShowWizardPage(pPageName, pCallback);
}

__declspec(dllexport) HWND WINAPI ShowProgressBox(ZKPAGECALLBACK pCallback) { return ShowProgressPage(pCallback); }

__declspec(dllexport) HWND WINAPI ZKDlgGetDlgItem(HWND hPage, int nControlId) { return GetDlgItem(hPage, nControlId); }

__declspec(dllexport) int WINAPI CheckFileProp(int /*nReserved*/, LPWSTR pTarget, DWORD cbTarget) {
  // The package has no message loop while it extracts: the progress page is served here.
  PumpProgressPage();
  return pTarget ? AnswerFileQuestion(pTarget, cbTarget) : CHECK_FILE_SKIP;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&InitSFX), PFN_InitSFX>);
static_assert(std::is_same_v<decltype(&SetVar), PFN_SetVar>);
static_assert(std::is_same_v<decltype(&EvalVar), PFN_EvalVar>);
static_assert(std::is_same_v<decltype(&EvalVarBuf), PFN_EvalVarBuf>);
static_assert(std::is_same_v<decltype(&ShowDialogBox), PFN_ShowDialogBox>);
static_assert(std::is_same_v<decltype(&ShowProgressBox), PFN_ShowProgressBox>);
static_assert(std::is_same_v<decltype(&ZKDlgGetDlgItem), PFN_ZKDlgGetDlgItem>);
static_assert(std::is_same_v<decltype(&CheckFileProp), PFN_CheckFileProp>);

BOOL WINAPI DllMain(HINSTANCE /*hInstance*/, DWORD dwReason, LPVOID pReserved) {
  // Unloaded by the package (not by the process's end): its page must not outlive its code.
  if (dwReason == DLL_PROCESS_DETACH && !pReserved) CloseProgressPage();
  return TRUE;
}
