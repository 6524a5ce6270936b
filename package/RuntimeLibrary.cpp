/*
 * Wraps the loaded ZKCore.dll. Each public call goes through Bind, which looks up the export by
 * name once and caches its address in m_functions, so Load must come before the first call, and
 * Unload clears the cache so that a later Load binds afresh. A missing export raises a
 * noncontinuable exception instead of returning, which leaves the caller's frame; the install
 * script's guard reports it.
 */
#include "RuntimeLibrary.h"

#include <vector>

namespace {

constexpr LPCWSTR RUNTIME_MODULE_NAME = L"ZKCore.dll";
// The code a delay-loaded import raises when the library lacks the function.
constexpr DWORD EXCEPTION_FUNCTION_NOT_FOUND = 0xC06D007F;

}  // namespace

bool CRuntimeLibrary::Load(const std::wstring& strPath) {
  // Loading again first releases any earlier module and its cached addresses.
  Unload();
  m_hModule = LoadLibraryW(strPath.c_str());
  return m_hModule != nullptr;
}

void CRuntimeLibrary::Unload() {
  if (!m_hModule) return;
  FreeLibrary(m_hModule);
  m_hModule = nullptr;
  // The cached addresses point into the freed module, so they must not outlive it.
  m_functions.fill(nullptr);
  // The library may have taken a reference of its own.
  if (HMODULE hStillLoaded = GetModuleHandleW(RUNTIME_MODULE_NAME)) FreeLibrary(hStillLoaded);
}

template <typename TFunction>
TFunction CRuntimeLibrary::Bind(EFunction function, const char* pName) {
  FARPROC& pFunction = m_functions[function];
  // A null slot is looked up again on every call, so a failed lookup is never cached.
  if (!pFunction && m_hModule) pFunction = GetProcAddress(m_hModule, pName);
  if (!pFunction) RaiseException(EXCEPTION_FUNCTION_NOT_FOUND, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(pFunction));
}

void CRuntimeLibrary::InitSFX(HINSTANCE hInstance) { Bind<PFN_InitSFX>(FN_INIT_SFX, "InitSFX")(hInstance); }

void CRuntimeLibrary::SetVar(LPCWSTR pName, const std::wstring& strValue) {
  Bind<PFN_SetVar>(FN_SET_VAR, "SetVar")(pName, strValue.c_str());
}

std::wstring CRuntimeLibrary::EvalVar(LPCWSTR pText) {
  LPCWSTR pResult = Bind<PFN_EvalVar>(FN_EVAL_VAR, "EvalVar")(pText);
  return pResult ? pResult : L"";
}

std::wstring CRuntimeLibrary::EvalVarBuf(LPCWSTR pText, DWORD cbBuffer) {
  // The vector holds one character more than cbBuffer covers: with cbBuffer 10 it has 6
  // characters, and index 5 is forced to zero below.
  std::vector<wchar_t> buffer(cbBuffer / sizeof(wchar_t) + 1, L'\0');
  Bind<PFN_EvalVarBuf>(FN_EVAL_VAR_BUF, "EvalVarBuf")(pText, buffer.data(), cbBuffer);
  // Whatever the library wrote, the text ends within the buffer.
  buffer[cbBuffer / sizeof(wchar_t)] = L'\0';
  return buffer.data();
}

int CRuntimeLibrary::ShowDialogBox(LPCWSTR pPageName, ZKPAGECALLBACK pCallback) {
  return Bind<PFN_ShowDialogBox>(FN_SHOW_DIALOG_BOX, "ShowDialogBox")(pPageName, pCallback);
}

HWND CRuntimeLibrary::ShowProgressBox(ZKPAGECALLBACK pCallback) {
  return Bind<PFN_ShowProgressBox>(FN_SHOW_PROGRESS_BOX, "ShowProgressBox")(pCallback);
}

HWND CRuntimeLibrary::DlgGetDlgItem(HWND hPage, int nControlId) {
  return Bind<PFN_ZKDlgGetDlgItem>(FN_DLG_GET_DLG_ITEM, "ZKDlgGetDlgItem")(hPage, nControlId);
}

int CRuntimeLibrary::CheckFileProp(LPWSTR pTarget, DWORD cbTarget) {
  // The first argument is always passed as 0.
  return Bind<PFN_CheckFileProp>(FN_CHECK_FILE_PROP, "CheckFileProp")(0, pTarget, cbTarget);
}
