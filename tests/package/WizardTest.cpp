// Whole packages under Wine: silent runs, the wizard pages, the start of the installer, the exit
// codes of a run, and an exception in the install script.

#include "PackageRun.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

namespace {

// The package puts the files here when the test does not lock DESTPATH. It lies outside the run's
// folder, so GoesToTheDefaultFolder clears it first.
const std::wstring DEFAULT_DESTINATION = L"C:\\Tarvosk Printer Drivers\\CAB.10.6.12.28210";

std::wstring InputFolder() { return TestDataPath(L"input"); }


// The installer must be started as a program inside the folder the files went to, with that folder
// as its directory and the normal show mode.
void ExpectInstallerStartedIn(const CPackageRun& run, const std::wstring& strFolder) {
  std::optional<TInstallerRecord> installer = run.WaitForInstaller();
  ASSERT_TRUE(installer) << "the installer did not start";
  EXPECT_EQ(strFolder + L"\\Hovenor.exe", installer->strProgram);
  EXPECT_EQ(strFolder, installer->strDirectory);
  EXPECT_EQ(SW_SHOWNORMAL, installer->nShowMode);
}

TEST(SilentRun, ExtractsEveryFileStartsTheInstallerAndLeavesNoTemporaryFolder) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  run.SilentIntoDestination();
  EXPECT_EQ(0, run.Run());

  // A silent run must show no box at all, and its temporary folder must be gone by the time the
  // package ends.
  EXPECT_TRUE(run.Boxes().empty());
  ExpectSameFiles(InputFolder(), run.Destination());
  // Folders come with their files: an empty one is not made.
  EXPECT_FALSE(std::filesystem::exists(run.Destination() + L"\\empty folder"));
  ExpectInstallerStartedIn(run, run.Destination());
  EXPECT_EQ(0u, run.TempEntries());
  EXPECT_TRUE(run.RecordLines(L"page ").empty()) << "a silent run shows no page";
}

TEST(SilentRun, SetsTheScriptVariablesInOrder) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  run.SilentIntoDestination();
  ASSERT_EQ(0, run.Run());

  std::vector<std::wstring> vecSet = run.RecordLines(L"SetVar ");
  ASSERT_GT(vecSet.size(), 3u);
  // The private temporary folder: "zk" and eight upper-case hexadecimal digits, in the temporary path.
  const std::wstring strTempPrefix = L"SetVar ZKSFXPATH=" + run.TempFolder() + L"\\zk";
  // Prefix plus eight digits plus the trailing backslash gives a size of prefix + 9. Once its form
  // is checked, the entry is replaced so the whole list can be compared with fixed text.
  ASSERT_EQ(strTempPrefix.size() + 9, vecSet[2].size());
  EXPECT_EQ(strTempPrefix, vecSet[2].substr(0, strTempPrefix.size()));
  EXPECT_EQ(std::wstring::npos, vecSet[2].substr(strTempPrefix.size(), 8).find_first_not_of(L"0123456789ABCDEF"));
  EXPECT_EQ(L'\\', vecSet[2].back());
  vecSet[2] = L"(the temporary folder)";
  std::wstring strUserProfile(MAX_PATH, L'\0');
  // The value comes from this process's environment, which the package inherits.
  strUserProfile.resize(GetEnvironmentVariableW(L"USERPROFILE", strUserProfile.data(), MAX_PATH));

  // The locked SILENT and DESTPATH appear as attempts marked "ignored: locked", once for each time
  // the script tries to change them. TOTALEXTFILE is set to 0 first and later to the number of
  // files in the input folder.
  const std::vector<std::wstring> vecExpected = {
      L"SetVar APPTITLE=Tarvosk Printer Driver",
      L"SetVar ARCNAME=" + run.PackagePath(),
      L"(the temporary folder)",
      L"SetVar CUR=" + run.Folder(),
      L"SetVar ARCPATH=" + run.Folder(),
      L"SetVar EXITCODE=0",
      L"SetVar TOTALEXTFILE=0",
      L"SetVar NEEDREBOOT=0",
      L"SetVar SILENT=0 ignored: locked",
      L"SetVar ARCFILEVER=10.6.12.28210",
      L"SetVar ARCPRODVER=10.6.12.28210",
      L"SetVar USERPROFILE=" + strUserProfile,
      L"SetVar SELLANG=English",
      L"SetVar ZKLANGID=1033",
      L"SetVar DESTPATH= ignored: locked",
      L"SetVar VCOMPMAIN=1",
      L"SetVar ZKDLGWIZLOOK=1",
      L"SetVar ZKWIZLABEL=",
      L"SetVar ZKDLGNEXTC=#Next",
      L"SetVar DESTPATH=C:\\Tarvosk Printer Drivers\\CAB.10.6.12.28210 ignored: locked",
      L"SetVar ZKWIZWATERM=%ZKSFXPATH%\\zkwaterm.png",
      L"SetVar ZKWELCRTF=%ZKSFXPATH%\\zkwelc%SELLANG%.md",
      L"SetVar ZKWIZHEADER=%ZKSFXPATH%\\zkheader.png",
      L"SetVar DLGSELPATH=%DESTPATH%",
      L"SetVar DLGSELPROMPT=#BrowseFolders",
      L"SetVar ZKDLGCAPTION=#WizDirTitle",
      L"SetVar DLGSELPROMPT2=#AskBrowseFolders",
      L"SetVar ZKEXTTEXT=#Extracting",
      L"SetVar ZKEXTHC=0",
      L"SetVar TOTALEXTFILE=" + std::to_wstring(FilesOf(InputFolder()).size()),
  };
  EXPECT_EQ(vecExpected, vecSet);
  // The base variables come before the runtime is initialised, the script's after.
  std::vector<std::wstring> vecRecord = run.RuntimeRecord();
  // InitSFX at index 5 means that exactly five record lines come before the runtime's
  // initialisation.
  ASSERT_GT(vecRecord.size(), 5u);
  EXPECT_EQ(L"InitSFX", vecRecord[5]);
}

TEST(SilentRun, GoesToTheDefaultFolder) {
  std::error_code error;
  // Cleared first so that files left by an earlier run cannot make ExpectSameFiles pass.
  std::filesystem::remove_all(DEFAULT_DESTINATION, error);
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  // Only SILENT is locked, so the script's own destination stays in effect.
  run.Script(L"lock SILENT=1");
  EXPECT_EQ(0, run.Run());
  ExpectSameFiles(InputFolder(), DEFAULT_DESTINATION);
  ExpectInstallerStartedIn(run, DEFAULT_DESTINATION);
}

TEST(Wizard, LeadsThroughWelcomeFolderAndProgressPages) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  // Back is disabled on the first page: pressing it does nothing.
  run.Script(L"page dlgwizwelc: shot welcome; press 3; press 1");
  run.Script(L"page dlgwizseldir: shot folder; press 3");
  run.Script(L"page dlgwizwelc: press 1");
  // The edit is emptied and 1 is pressed, which the package refuses with the warning box. Then the
  // run's destination is typed, and 1 goes on to the extraction.
  run.Script(L"page dlgwizseldir: text ; press 1; text " + run.Destination() + L"; press 1");
  run.Script(L"progress *\\driver.inf: shot progress");
  run.AnswerBoxes({{IDOK, L"folder-empty-warning", {}}});
  EXPECT_EQ(0, run.Run());

  const std::wstring strFolderShown =
      L"page dlgwizseldir shown: 1=on 2=on 3=on 20=on 21=on folder=" + DEFAULT_DESTINATION;
  // Both pages appear twice because 3 on the folder page returns to the welcome page. The welcome
  // page reports 3 as off, which matches the ignored press.
  const std::vector<std::wstring> vecPages = {
      L"page dlgwizwelc shown: 1=on 2=on 3=off",
      L"page dlgwizwelc result 1",
      strFolderShown,
      L"page dlgwizseldir result 3",
      L"page dlgwizwelc shown: 1=on 2=on 3=off",
      L"page dlgwizwelc result 1",
      strFolderShown,
      L"page dlgwizseldir result 1",
      L"page progress shown: 1=off 2=on 3=off 20=on 21=on",
      L"page progress closed: bar=100 text=Extracting Hovenor.exe",
  };
  EXPECT_EQ(vecPages, run.RecordLines(L"page "));
  EXPECT_EQ(1u, run.RecordLines(L"step press 3 ignored: disabled").size());
  // DLGSELPATH takes the destination only once, from the final 1, not from the refused empty
  // entry.
  EXPECT_EQ(std::vector<std::wstring>{L"SetVar DLGSELPATH=" + run.Destination()},
            run.RecordLines(L"SetVar DLGSELPATH=" + run.Destination()));

  // The empty folder is refused with a warning owned by the page (without a caption of its own,
  // which Wine fills in from the page).
  ASSERT_EQ(1u, run.Boxes().size());
  EXPECT_EQ(L"Please enter the folder the driver files are copied to.", run.Boxes()[0].strText);
  EXPECT_EQ(std::vector<int>{IDOK}, run.Boxes()[0].vecButtons);

  ExpectSameFiles(InputFolder(), run.Destination());
  ExpectInstallerStartedIn(run, run.Destination());
  EXPECT_EQ(0u, run.TempEntries());
}

TEST(Wizard, LockedFolderCannotBeChangedAndCancelEndsWithExitCode2) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  // With ZKDISABDIR locked, controls 20 and 21 show as off, so the text step is recorded but the
  // press of 21 is ignored. Pressing 2 then ends the run before any extraction.
  run.Script(L"lock ZKDISABDIR=1");
  run.Script(L"page dlgwizwelc: press 1");
  run.Script(L"page dlgwizseldir: shot folder-locked; text " + run.Destination() + L"; press 21; press 2");
  EXPECT_EQ(2, run.Run());

  EXPECT_EQ((std::vector<std::wstring>{
                L"page dlgwizseldir shown: 1=on 2=on 3=on 20=off 21=off folder=" + DEFAULT_DESTINATION,
                L"page dlgwizseldir result 2"}),
            run.RecordLines(L"page dlgwizseldir"));
  EXPECT_EQ(1u, run.RecordLines(L"step text").size());
  EXPECT_EQ(1u, run.RecordLines(L"step press 21 ignored: disabled").size());
  EXPECT_TRUE(run.Boxes().empty());
  // Nothing is extracted, no installer starts and no temporary folder is left behind.
  EXPECT_FALSE(std::filesystem::exists(run.Destination()));
  EXPECT_EQ(0u, run.TempEntries());
  EXPECT_FALSE(run.InstallerStarted());
}

TEST(Wizard, BrowseButtonPutsTheChosenFolderIntoTheEdit) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  // Whatever is chosen, the files go to the run's own folder.
  run.Script(L"lock DESTPATH=" + run.Destination());
  // The browser starts at the folder in the edit; OK takes it.
  const std::wstring strChosen = L"C:\\" + CurrentTestName();
  // The chosen folder is made outside the run's folder and removed after the run; RemoveDirectoryW
  // removes it only if it stayed empty.
  CreateDirectoryW(strChosen.c_str(), nullptr);
  run.Script(L"page dlgwizwelc: press 1");
  run.Script(L"page dlgwizseldir: text " + strChosen + L"; press 21; shot folder-browsed; press 1");
  // The folder browser is seen as a box and answered with OK.
  run.AnswerBoxes({{IDOK, L"browse-for-folder", {}}});
  EXPECT_EQ(0, run.Run());
  RemoveDirectoryW(strChosen.c_str());

  ASSERT_EQ(1u, run.Boxes().size());
  EXPECT_NE(std::wstring::npos, run.Boxes()[0].strText.find(L"Select the folder for the driver files:"));
  // The edit takes the chosen folder and 1 stores it in DLGSELPATH, while the locked DESTPATH
  // keeps the files in the run's destination.
  EXPECT_EQ(std::vector<std::wstring>{L"SetVar DLGSELPATH=" + strChosen}, run.RecordLines(L"SetVar DLGSELPATH=C:"));
}

struct TExitCodeCase {
  const char* pName;
  std::vector<std::wstring> vecScript;
  int nExitCode;
  bool bExtracts;
};

// Test names and failure messages show the case's name.
void PrintTo(const TExitCodeCase& test, std::ostream* pStream) { *pStream << test.pName; }

class RunExitCode : public ::testing::TestWithParam<TExitCodeCase> {};

// DESTPATH is locked to the run's destination, so readme.txt there shows whether extraction
// happened. Every case must end with no boxes and no temporary folder, and the installer must
// start exactly when the files were extracted.
TEST_P(RunExitCode, FollowsThePagesAndTheRuntime) {
  const TExitCodeCase& test = GetParam();
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  run.Script(L"lock DESTPATH=" + run.Destination());
  for (const std::wstring& strLine : test.vecScript) run.Script(strLine);
  EXPECT_EQ(test.nExitCode, run.Run());
  EXPECT_TRUE(run.Boxes().empty());
  EXPECT_EQ(test.bExtracts, std::filesystem::exists(run.Destination() + L"\\readme.txt"));
  EXPECT_EQ(test.bExtracts, run.InstallerStarted());
  EXPECT_EQ(0u, run.TempEntries());
}

// The last argument turns each case's name into its test name. In these cases, return 4 from
// either page ends with 3 and no extraction, while return -5001 from the folder page also ends
// with 3 but extracts. Closing the folder page goes on and extracts.
INSTANTIATE_TEST_SUITE_P(
    Package, RunExitCode,
    ::testing::Values(
        TExitCodeCase{"CancelOnWelcome", {L"page dlgwizwelc: press 2"}, 2, false},
        TExitCodeCase{"CloseOnFolderPageGoesOn", {L"page dlgwizwelc: press 1", L"page dlgwizseldir: close"}, 0, true},
        TExitCodeCase{"WelcomeEndsThePackage", {L"page dlgwizwelc: return 4"}, 3, false},
        TExitCodeCase{"FolderPageEndsThePackage", {L"page dlgwizwelc: press 1", L"page dlgwizseldir: return 4"}, 3, false},
        TExitCodeCase{"FolderPageAsksForExitCode3", {L"page dlgwizwelc: press 1", L"page dlgwizseldir: return -5001"}, 3, true},
        TExitCodeCase{"RuntimeSetsTheExitCode", {L"lock SILENT=1", L"lock EXITCODE=7"}, 7, true}),
    [](const ::testing::TestParamInfo<TExitCodeCase>& info) { return std::string(info.param.pName); });

TEST(ScriptGuard, ReportsAnExceptionAndEndsTheRunWithExitCode0) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  // The crash step makes the runtime fail inside ShowDialogBox. The package then shows one box
  // with its title, answered with OK, and still ends with exit code 0 after removing its temporary
  // folder.
  run.Script(L"crash ShowDialogBox");
  run.AnswerBoxes({{IDOK, L"script-exception", {}}});
  EXPECT_EQ(0, run.Run());
  ASSERT_EQ(1u, run.Boxes().size());
  EXPECT_EQ(PACKAGE_TITLE, run.Boxes()[0].strCaption);
  EXPECT_EQ(L"Unexpected error in script: code c0000005.\nPackage execution aborted.", run.Boxes()[0].strText);
  EXPECT_EQ(0u, run.TempEntries());
}

}  // namespace
