#pragma once
// The package's install script: the script variables, the wizard pages (welcome, destination
// folder) unless the package runs silently, the extraction of the driver files, and the start of
// the driver installer Hovenor.exe from the destination folder.

#include "Extraction.h"
#include "PackageContext.h"

#include <windows.h>

// Exit codes of the script.
enum EScriptExitCode : int {
  SCRIPT_EXTRACTION_FAILED = 1,
  SCRIPT_CANCELLED = 2,
  SCRIPT_ENDED_BY_PAGE = 3,
};

class CInstallScript {
public:
  explicit CInstallScript(TPackageContext& context) : m_context(context), m_extraction(context) {}
  CInstallScript(const CInstallScript&) = delete;
  CInstallScript& operator=(const CInstallScript&) = delete;

  // RunInstallScript: returns the package's exit code.
  int Run();

  // The page callbacks of the welcome and the folder page, acting on the running script.
  static int CALLBACK WelcomeCallback(int nEvent, HWND hPage, int nControlId);
  static int CALLBACK FolderCallback(int nEvent, HWND hPage, int nControlId);

private:
  void SetInitialVariables();
  bool IsSilent();
  // The welcome and folder pages; false with the exit code when the package ends on them.
  bool RunWizard(int& nExitCode);
  int OnWelcomeEvent(int nEvent, HWND hPage, int nControlId);
  int OnFolderEvent(int nEvent, HWND hPage, int nControlId);
  int AcceptFolder(HWND hPage);
  void BrowseFromPage(HWND hPage);
  void DisableBackOnFirstPage(HWND hPage);
  void StartInstaller();

  TPackageContext& m_context;
  CExtraction m_extraction;
  // 0 on the welcome page, raised by each page passed and lowered by Back.
  int m_nPageIndex = 0;
  int m_nFolderPageResult = 0;

  static CInstallScript* s_pCurrent;
};

// Runs the install script of the package.
int RunInstallScript(TPackageContext& context);
