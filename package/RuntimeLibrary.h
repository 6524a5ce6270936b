#pragma once
// The package's runtime library ZKCore.dll, loaded from the temporary folder. Each function is bound
// by name on its first call; a function the library does not export fails that call with the
// exception a delay-loaded import raises, which the install script's guard reports.

#include "ZKCoreInterface.h"

#include <windows.h>

#include <array>
#include <string>

class CRuntimeLibrary {
public:
  CRuntimeLibrary() = default;
  ~CRuntimeLibrary() { Unload(); }
  CRuntimeLibrary(const CRuntimeLibrary&) = delete;
  CRuntimeLibrary& operator=(const CRuntimeLibrary&) = delete;

  bool Load(const std::wstring& strPath);
  bool IsLoaded() const { return m_hModule != nullptr; }
  // Frees the library, and frees it once more when a module of its name is still loaded.
  void Unload();

  void InitSFX(HINSTANCE hInstance);
  void SetVar(LPCWSTR pName, const std::wstring& strValue);
  std::wstring EvalVar(LPCWSTR pText);
  // The evaluation as it fits a buffer of cbBuffer bytes.
  std::wstring EvalVarBuf(LPCWSTR pText, DWORD cbBuffer);
  int ShowDialogBox(LPCWSTR pPageName, ZKPAGECALLBACK pCallback);
  HWND ShowProgressBox(ZKPAGECALLBACK pCallback);
  HWND DlgGetDlgItem(HWND hPage, int nControlId);
  // pTarget holds the target path in a buffer of cbTarget bytes; the library may rewrite it.
  int CheckFileProp(LPWSTR pTarget, DWORD cbTarget);

private:
  enum EFunction : size_t {
    FN_INIT_SFX,
    FN_SET_VAR,
    FN_EVAL_VAR,
    FN_EVAL_VAR_BUF,
    FN_SHOW_DIALOG_BOX,
    FN_SHOW_PROGRESS_BOX,
    FN_DLG_GET_DLG_ITEM,
    FN_CHECK_FILE_PROP,
    FN_COUNT
  };

  template <typename TFunction>
  TFunction Bind(EFunction function, const char* pName);

  HMODULE m_hModule = nullptr;
  std::array<FARPROC, FN_COUNT> m_functions{};
};
