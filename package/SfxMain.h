#pragma once
// The package's outer frame: it hardens the library search, finds its payload, unpacks its runtime
// into a private temporary folder, loads the runtime library, runs the install script under a
// guard, cleans up and ends with an exit code, or with a fatal message when it could not start.

#include "PackageContext.h"
#include "RuntimeUnpack.h"

#include <windows.h>

#include <string>

// The program's run. Exit code: the script's result when it is not 0; else -F after a fatal error
// F (and its message); else 0. The command line is never read.
int SfxMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR pCommandLine, int nShowMode);

class CSfxRun {
public:
  CSfxRun() = default;
  CSfxRun(const CSfxRun&) = delete;
  CSfxRun& operator=(const CSfxRun&) = delete;

  int Run(HINSTANCE hInstance);

private:
  // Everything up to the unpacked runtime; the fatal code when the package cannot start.
  EFatalCode Start();
  // Loads the runtime library, sets the base variables and runs the install script.
  int RunScript();
  void SetBaseVariables();
  // Unloads the runtime, removes the temporary folder and returns the exit code.
  int Finish(int nScriptResult);
  std::wstring LoadText(UINT nId) const;

  static LONG WINAPI ScriptExceptionFilter(EXCEPTION_POINTERS* pException);

  TPackageContext m_context;
  std::wstring m_strTempPath;
  // Set once the folder exists: only that folder is ever removed.
  std::wstring m_strTempFolder;
  std::wstring m_strStartDirectory;
  EFatalCode m_fatalCode = FATAL_NONE;
  bool m_bComInitialised = false;

  // The run the script guard finishes.
  static CSfxRun* s_pRunning;
};
