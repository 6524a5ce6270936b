/*
 * Runs the package's script. Run sets the initial variables, walks through the wizard pages,
 * extracts the files, starts the installer from the destination folder and returns the exit code.
 * State is kept in the runtime's variables (DESTPATH, DLGSELPATH, SILENT, EXITCODE), which later
 * steps read back through EvalVar. s_pCurrent is set for the whole of Run so the static page
 * callbacks reach this object, and the folder page's result is kept to choose the final exit code.
 */
#include "InstallScript.h"

#include "FolderBrowser.h"

#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A script variable and its initial value; no value means "from the environment, when set there".
struct TScriptVariable {
  LPCWSTR pName;
  LPCWSTR pValue;
};

// Set in this order at the start of the script. DESTPATH is set twice: the second value is the
// folder the drivers go to unless the user chooses another.
constexpr TScriptVariable INITIAL_VARIABLES[] = {
    {L"EXITCODE", L"0"},
    {L"TOTALEXTFILE", L"0"},
    {L"NEEDREBOOT", L"0"},
    {L"SILENT", L"0"},
    {L"ARCFILEVER", L"10.6.12.28210"},
    {L"ARCPRODVER", L"10.6.12.28210"},
    {L"USERPROFILE", nullptr},
    {L"SELLANG", L"English"},
    {L"ZKLANGID", L"1033"},
    {L"DESTPATH", L""},
    {L"VCOMPMAIN", L"1"},
    {L"ZKDLGWIZLOOK", L"1"},
    {L"ZKWIZLABEL", L""},
    {L"ZKDLGNEXTC", L"#Next"},
    {L"DESTPATH", L"C:\\Tarvosk Printer Drivers\\CAB.10.6.12.28210"},
    {L"ZKWIZWATERM", L"%ZKSFXPATH%\\zkwaterm.png"},
};

// Buffers the runtime's evaluations and the folder edit are read into.
constexpr DWORD DESTINATION_BYTES = 1564;
constexpr DWORD WARNING_BYTES = 1040;
constexpr DWORD FLAG_BYTES = 8;
constexpr int FOLDER_EDIT_CHARS = 520;
constexpr DWORD ENVIRONMENT_VALUE_CHARS = 4096;

// The environment variable's value, however long; false when the environment has none.
bool ReadEnvironmentVariable(LPCWSTR pName, std::wstring& strValue) {
  // Starts with 4096 characters. When that is too small, the first call returns the size needed
  // including the zero, and a second call reads into a buffer grown to exactly that size.
  std::vector<wchar_t> buffer(ENVIRONMENT_VALUE_CHARS);
  DWORD cchValue = GetEnvironmentVariableW(pName, buffer.data(), DWORD(buffer.size()));
  if (cchValue > buffer.size()) {
    buffer.resize(cchValue);
    cchValue = GetEnvironmentVariableW(pName, buffer.data(), DWORD(buffer.size()));
  }
  // Zero means unset or empty, and a size still too large means the value grew between the calls;
  // either way the result is false.
  if (cchValue == 0 || cchValue >= buffer.size()) return false;
  strValue.assign(buffer.data(), cchValue);
  return true;
}

std::wstring FolderEditText(HWND hEdit) {
  // One character more than the limit, so text of up to FOLDER_EDIT_CHARS characters is read along
  // with its zero; longer text is cut off.
  wchar_t szFolder[FOLDER_EDIT_CHARS + 1] = {};
  GetWindowTextW(hEdit, szFolder, FOLDER_EDIT_CHARS + 1);
  return szFolder;
}

}  // namespace

CInstallScript* CInstallScript::s_pCurrent = nullptr;

int RunInstallScript(TPackageContext& context) {
  CInstallScript script(context);
  return script.Run();
}

int CInstallScript::Run() {
  s_pCurrent = this;
  // The guard clears s_pCurrent on every return path, including the early return after the wizard.
  struct TCurrentReset {
    ~TCurrentReset() { s_pCurrent = nullptr; }
  } currentReset;
  CRuntimeLibrary& runtime = m_context.runtime;

  SetInitialVariables();
  m_nPageIndex = 0;
  int nExitCode = 0;
  // When the package ends on a wizard page, no extraction takes place.
  if (!RunWizard(nExitCode)) return nExitCode;

  // Read after the wizard, because the SILENT variable is evaluated anew on each check.
  bool bSilent = IsSilent();
  runtime.SetVar(L"ZKEXTTEXT", L"#Extracting");
  // ZKEXTHC set to "0" keeps Cancel visible on the progress page.
  runtime.SetVar(L"ZKEXTHC", L"0");
  std::wstring strDestination = runtime.EvalVarBuf(L"%DESTPATH%", DESTINATION_BYTES);
  int nCode = m_extraction.Start(m_context.strProgramPath, strDestination, m_context.overlay.MainArchiveOffset(),
                                 bSilent, CExtraction::ProgressCallback, CExtraction::PerFileHook);
  // The count is published even when the run failed or was cancelled.
  runtime.SetVar(L"TOTALEXTFILE", std::to_wstring(m_extraction.FileCount()));
  // Tested before the result code, because a cancel also yields a nonzero code (2) and must not
  // bring up the unpacking error.
  if (m_extraction.IsCancelled()) return SCRIPT_CANCELLED;
  if (nCode != EXTRACTION_OK) {
    runtime.SetVar(L"ZKEXTERR", std::to_wstring(nCode));
    MessageBoxW(nullptr, runtime.EvalVar(L"#ErrorUnpacking %ZKEXTERR%").c_str(), m_context.strTitle.c_str(),
                MB_ICONERROR);
    return SCRIPT_EXTRACTION_FAILED;
  }
  StartInstaller();
  // The folder page's answer can end the package with exit code 3 even after the installer has
  // started.
  if (m_nFolderPageResult == PAGE_RESULT_EXIT_CODE_3) return SCRIPT_ENDED_BY_PAGE;
  // Otherwise EXITCODE, set to "0" at the start, is parsed as a decimal number; text that is not a
  // number gives 0.
  return static_cast<int>(wcstol(runtime.EvalVar(L"%EXITCODE%").c_str(), nullptr, 10));
}

void CInstallScript::SetInitialVariables() {
  for (const TScriptVariable& variable : INITIAL_VARIABLES) {
    std::wstring strValue;
    // A variable with no value stays unset when the environment lacks it; it is not set to an
    // empty string.
    if (variable.pValue) {
      m_context.runtime.SetVar(variable.pName, variable.pValue);
    } else if (ReadEnvironmentVariable(variable.pName, strValue)) {
      m_context.runtime.SetVar(variable.pName, strValue);
    }
  }
}

bool CInstallScript::IsSilent() { return m_context.runtime.EvalVar(L"%SILENT%") == L"1"; }

bool CInstallScript::RunWizard(int& nExitCode) {
  CRuntimeLibrary& runtime = m_context.runtime;
  for (;;) {
    // Set again on each pass of the loop, including after Back from the folder page.
    runtime.SetVar(L"ZKWELCRTF", L"%ZKSFXPATH%\\zkwelc%SELLANG%.md");
    // A silent run returns 0, which passes the welcome page like Next.
    int nResult = IsSilent() ? 0 : runtime.ShowDialogBox(PAGE_WELCOME, WelcomeCallback);
    if (nResult == PAGE_RESULT_CANCELLED || nResult == PAGE_RESULT_END_PACKAGE) {
      nExitCode = nResult == PAGE_RESULT_CANCELLED ? SCRIPT_CANCELLED : SCRIPT_ENDED_BY_PAGE;
      return false;
    }
    ++m_nPageIndex;

    runtime.SetVar(L"ZKWIZHEADER", L"%ZKSFXPATH%\\zkheader.png");
    runtime.SetVar(L"DLGSELPATH", L"%DESTPATH%");
    runtime.SetVar(L"DLGSELPROMPT", L"#BrowseFolders");
    runtime.SetVar(L"ZKDLGCAPTION", L"#WizDirTitle");
    runtime.SetVar(L"DLGSELPROMPT2", L"#AskBrowseFolders");
    bool bShown = !IsSilent();
    // A silent run again returns 0, which falls through to the default case.
    m_nFolderPageResult = bShown ? runtime.ShowDialogBox(PAGE_SELECT_FOLDER, FolderCallback) : 0;
    switch (m_nFolderPageResult) {
      case PAGE_RESULT_CANCELLED: nExitCode = SCRIPT_CANCELLED; return false;
      case PAGE_RESULT_END_PACKAGE: nExitCode = SCRIPT_ENDED_BY_PAGE; return false;
      // Back lowers the index to 0 and shows the welcome page again.
      case PAGE_RESULT_BACK: --m_nPageIndex; continue;
      default: break;
    }
    // Only a page that was shown copies the choice into DESTPATH; a silent run keeps the initial
    // value.
    if (bShown) {
      runtime.SetVar(L"DESTPATH", L"%DLGSELPATH%");
      ++m_nPageIndex;
    }
    return true;
  }
}

void CInstallScript::StartInstaller() {
  CRuntimeLibrary& runtime = m_context.runtime;
  // Makes the destination the working directory, so the installer started next begins there.
  SetCurrentDirectoryW(runtime.EvalVar(L"%DESTPATH%\\").c_str());
  // Not waited for, and a failed start is not reported: the installer tells the user itself.
  ShellExecuteW(nullptr, nullptr, runtime.EvalVar(L"%DESTPATH%\\Hovenor.exe").c_str(), L"", nullptr, SW_SHOWNORMAL);
}

void CInstallScript::DisableBackOnFirstPage(HWND hPage) {
  if (m_nPageIndex == 0) EnableWindow(m_context.runtime.DlgGetDlgItem(hPage, CONTROL_BACK), FALSE);
}

int CInstallScript::OnWelcomeEvent(int nEvent, HWND hPage, int nControlId) {
  if (nEvent == PAGE_EVENT_SHOWN) {
    DisableBackOnFirstPage(hPage);
  } else if (nEvent == PAGE_EVENT_BUTTON) {
    switch (nControlId) {
      case CONTROL_NEXT: return PAGE_NEXT;
      case CONTROL_CANCEL: return PAGE_CANCEL;
      case CONTROL_BACK: return PAGE_BACK;
      default: break;
    }
  }
  return PAGE_STAY;
}

int CInstallScript::OnFolderEvent(int nEvent, HWND hPage, int nControlId) {
  CRuntimeLibrary& runtime = m_context.runtime;
  if (nEvent == PAGE_EVENT_SHOWN) {
    // Focus goes to the folder edit so the user can type the path straight away.
    SetFocus(runtime.DlgGetDlgItem(hPage, CONTROL_FOLDER_EDIT));
    DisableBackOnFirstPage(hPage);
    // ZKDISABDIR set to "1" locks both the edit and Browse, leaving the preset folder in place.
    if (runtime.EvalVarBuf(L"%ZKDISABDIR%", FLAG_BYTES) == L"1") {
      EnableWindow(runtime.DlgGetDlgItem(hPage, CONTROL_FOLDER_EDIT), FALSE);
      EnableWindow(runtime.DlgGetDlgItem(hPage, CONTROL_BROWSE), FALSE);
    }
    return PAGE_STAY;
  }
  // Closing the page asks for the same as Next.
  if (nEvent == PAGE_EVENT_CLOSE) return AcceptFolder(hPage);
  if (nEvent != PAGE_EVENT_BUTTON) return PAGE_STAY;
  switch (nControlId) {
    case CONTROL_NEXT: return AcceptFolder(hPage);
    case CONTROL_CANCEL: return PAGE_CANCEL;
    case CONTROL_BACK: return PAGE_BACK;
    case CONTROL_BROWSE: BrowseFromPage(hPage); return PAGE_STAY;
    default: return PAGE_STAY;
  }
}

// Any non-empty text is taken as it stands; an empty edit shows the warning and keeps the page
// open.
int CInstallScript::AcceptFolder(HWND hPage) {
  CRuntimeLibrary& runtime = m_context.runtime;
  std::wstring strFolder = FolderEditText(runtime.DlgGetDlgItem(hPage, CONTROL_FOLDER_EDIT));
  if (!strFolder.empty()) {
    runtime.SetVar(L"DLGSELPATH", strFolder);
    return PAGE_NEXT;
  }
  std::wstring strWarning = runtime.EvalVarBuf(L"#FolderWarning", WARNING_BYTES);
  // With a null caption, the message box falls back to the system's default title.
  MessageBoxW(hPage, strWarning.c_str(), nullptr, MB_ICONERROR);
  return PAGE_STAY;
}

void CInstallScript::BrowseFromPage(HWND hPage) {
  CRuntimeLibrary& runtime = m_context.runtime;
  HWND hEdit = runtime.DlgGetDlgItem(hPage, CONTROL_FOLDER_EDIT);
  std::wstring strChosen;
  // The edit's current text is the start folder; a cancelled browse leaves the edit unchanged.
  if (BrowseForFolder(hPage, runtime.EvalVar(L"#AskBrowseFolders"), FolderEditText(hEdit), strChosen)) {
    SetWindowTextW(hEdit, strChosen.c_str());
  }
}

int CALLBACK CInstallScript::WelcomeCallback(int nEvent, HWND hPage, int nControlId) {
  return s_pCurrent ? s_pCurrent->OnWelcomeEvent(nEvent, hPage, nControlId) : PAGE_STAY;
}

int CALLBACK CInstallScript::FolderCallback(int nEvent, HWND hPage, int nControlId) {
  return s_pCurrent ? s_pCurrent->OnFolderEvent(nEvent, hPage, nControlId) : PAGE_STAY;
}
