#include "SfxMain.h"

#include "DllSearch.h"
#include "FileSystem.h"
#include "InstallScript.h"
#include "StringIds.h"
#include "TempFolder.h"

#include <commctrl.h>
#include <objbase.h>

#include <cwchar>

namespace {

constexpr DWORD START_DIRECTORY_CHARS = 782;
constexpr LPCWSTR RUNTIME_LIBRARY = L"ZKCore.dll";
// The exit code after "Unable to load module ZKCore": the runtime could not be made usable, as with
// a runtime file that cannot be written, and the message has been shown already.
constexpr int RUNTIME_NOT_LOADED = -FATAL_TEMP_RUNTIME;

using PFN_AddDllDirectory = void*(WINAPI*)(LPCWSTR pNewDirectory);

// Lets the runtime library's own dependencies be found in the temporary folder, where the kernel
// offers that.
void AddLibraryFolder(const std::wstring& strFolder) {
  auto pAddDllDirectory = reinterpret_cast<PFN_AddDllDirectory>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory")));
  if (pAddDllDirectory) pAddDllDirectory(strFolder.c_str());
}

}  // namespace

CSfxRun* CSfxRun::s_pRunning = nullptr;

int SfxMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*pCommandLine*/, int /*nShowMode*/) {
  CSfxRun run;
  return run.Run(hInstance);
}

int CSfxRun::Run(HINSTANCE hInstance) {
  m_context.hInstance = hInstance;
  HardenDllSearch();
  m_context.strTitle = LoadText(IDS_TITLE);
  m_fatalCode = Start();
  return Finish(m_fatalCode == FATAL_NONE ? RunScript() : 0);
}

EFatalCode CSfxRun::Start() {
  // One character more than a path may have, so that a longer one shows.
  wchar_t szPath[MAX_PATH + 2] = {};
  DWORD cchPath = GetModuleFileNameW(nullptr, szPath, MAX_PATH + 2);
  if (cchPath == 0 || cchPath > MAX_PATH) return FATAL_TEMP_FOLDER;
  m_context.strProgramPath.assign(szPath, cchPath);
  cchPath = GetTempPathW(MAX_PATH + 1, szPath);
  if (cchPath == 0 || cchPath > MAX_PATH) return FATAL_TEMP_FOLDER;
  m_strTempPath.assign(szPath, cchPath);

  if (!ReadOverlayHeader(m_context.strProgramPath.c_str(), m_context.overlay) || !m_context.overlay.IsUsable()) {
    return FATAL_DAMAGED_PACKAGE;
  }
  if (!CreateTempFolder(m_strTempPath, TempFolderSeed(), m_strTempFolder)) return FATAL_TEMP_FOLDER;

  wchar_t szStartDirectory[START_DIRECTORY_CHARS] = {};
  DWORD cchStartDirectory = GetCurrentDirectoryW(START_DIRECTORY_CHARS, szStartDirectory);
  if (cchStartDirectory > 0 && cchStartDirectory < START_DIRECTORY_CHARS) m_strStartDirectory = szStartDirectory;
  SetCurrentDirectoryW(m_strTempFolder.c_str());
  AddLibraryFolder(m_strTempFolder);
  InitCommonControls();
  return UnpackRuntimeArchive(m_context.strProgramPath, m_context.overlay, m_strTempFolder);
}

int CSfxRun::RunScript() {
  m_bComInitialised = SUCCEEDED(CoInitialize(nullptr));
  if (!m_context.runtime.Load(m_strTempFolder + RUNTIME_LIBRARY)) {
    m_context.ShowTopMostError(L"Unable to load module ZKCore");
    return RUNTIME_NOT_LOADED;
  }
  // The guard covers every call into the runtime library, whose functions are bound on first call.
  s_pRunning = this;
  LPTOP_LEVEL_EXCEPTION_FILTER pPreviousFilter = SetUnhandledExceptionFilter(ScriptExceptionFilter);
  SetBaseVariables();
  m_context.runtime.InitSFX(m_context.hInstance);
  int nResult = RunInstallScript(m_context);
  SetUnhandledExceptionFilter(pPreviousFilter);
  s_pRunning = nullptr;
  return nResult;
}

void CSfxRun::SetBaseVariables() {
  CRuntimeLibrary& runtime = m_context.runtime;
  runtime.SetVar(L"APPTITLE", m_context.strTitle);
  runtime.SetVar(L"ARCNAME", m_context.strProgramPath);
  runtime.SetVar(L"ZKSFXPATH", m_strTempFolder);
  runtime.SetVar(L"CUR", m_strStartDirectory);
  runtime.SetVar(L"ARCPATH", PathBeforeLastSeparator(m_context.strProgramPath));
}

int CSfxRun::Finish(int nScriptResult) {
  if (m_bComInitialised) CoUninitialize();
  m_bComInitialised = false;
  m_context.runtime.Unload();
  if (!m_strTempFolder.empty()) {
    // The temporary folder must not be in use when it is removed.
    SetCurrentDirectoryW(m_strStartDirectory.c_str());
    RemoveTempFolder(m_strTempFolder);
    m_strTempFolder.clear();
  }
  if (nScriptResult != 0) return nScriptResult;
  if (m_fatalCode == FATAL_NONE) return 0;
  m_context.ShowTopMostError(LoadText(IDS_FATAL_ERROR) + L"\r\n" + LoadText(IDS_FATAL_ERROR + m_fatalCode));
  return -int(m_fatalCode);
}

std::wstring CSfxRun::LoadText(UINT nId) const {
  wchar_t szText[MAX_PATH + 1] = {};
  LoadStringW(m_context.hInstance, nId, szText, MAX_PATH + 1);
  return szText;
}

// An exception that leaves the script ends it: the user is told, and the run is finished as after a
// script that returned 0. The faulting frames are not returned to.
LONG WINAPI CSfxRun::ScriptExceptionFilter(EXCEPTION_POINTERS* pException) {
  CSfxRun* pRun = s_pRunning;
  if (!pRun) return EXCEPTION_CONTINUE_SEARCH;
  s_pRunning = nullptr;
  wchar_t szText[128];
  swprintf(szText, 128, L"Unexpected error in script: code %x.\nPackage execution aborted.",
           static_cast<unsigned>(pException->ExceptionRecord->ExceptionCode));
  pRun->m_context.ShowTopMostError(szText);
  ExitProcess(static_cast<UINT>(pRun->Finish(0)));
}
