// The extraction's decisions on single files under Wine: the runtime's skip and redirect, the
// prompt when a file cannot be created, and the user's cancel on the progress page.

#include "PackageRun.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

namespace {

std::wstring InputFile(const std::wstring& strName) { return TestDataPath(L"input\\" + strName); }

// The wizard pages passed with Next, into the run's destination.
void PassWizardPages(CPackageRun& run) {
  run.Script(L"page dlgwizwelc: press 1");
  run.Script(L"page dlgwizseldir: text " + run.Destination() + L"; press 1");
}

TEST(FileDecision, SkipsAndRedirectsFilesAsTheRuntimeAnswers) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  PassWizardPages(run);
  const std::wstring strMoved = run.Folder() + L"\\elsewhere\\moved.txt";
  run.Script(L"file *\\skipped.txt skip");
  run.Script(L"file *\\redirected.txt redirect " + strMoved);
  EXPECT_EQ(0, run.Run());

  EXPECT_FALSE(std::filesystem::exists(run.Destination() + L"\\skipped.txt"));
  EXPECT_FALSE(std::filesystem::exists(run.Destination() + L"\\redirected.txt"));
  EXPECT_TRUE(ReadBytes(InputFile(L"redirected.txt")) == ReadBytes(strMoved));
  EXPECT_TRUE(ReadBytes(InputFile(L"readme.txt")) == ReadBytes(run.Destination() + L"\\readme.txt"));
  EXPECT_EQ((std::vector<std::wstring>{L"CheckFileProp " + run.Destination() + L"\\skipped.txt -> 0"}),
            run.RecordLines(L"CheckFileProp " + run.Destination() + L"\\skipped"));
  // A skipped file still counts for the bar, but not as a file let through.
  EXPECT_EQ(1u, run.RecordLines(L"page progress closed: bar=100").size());
  EXPECT_EQ(std::vector<std::wstring>{L"SetVar TOTALEXTFILE=6"}, run.RecordLines(L"SetVar TOTALEXTFILE=6"));
  EXPECT_TRUE(run.Boxes().empty());
}

struct TCreateFailureCase {
  const char* pName;
  int nAnswer;
  int nExitCode;
  // The file ends up written (else the folder in its way stays).
  bool bWritten;
  std::vector<std::wstring> vecLaterTexts;
};

// Test names and failure messages show the case's name.
void PrintTo(const TCreateFailureCase& test, std::ostream* pStream) { *pStream << test.pName; }

class CreateFailure : public ::testing::TestWithParam<TCreateFailureCase> {};

TEST_P(CreateFailure, OffersTryAgainContinueAndCancel) {
  const TCreateFailureCase& test = GetParam();
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  run.SilentIntoDestination();
  // A folder where the file goes: the file cannot be created until it is gone.
  const std::wstring strTarget = run.Destination() + L"\\readme.txt";
  std::filesystem::create_directories(strTarget);
  TBoxAnswer answer{test.nAnswer, L"create-failure", {}};
  if (test.nAnswer == IDTRYAGAIN) answer.beforePress = [strTarget] { RemoveDirectoryW(strTarget.c_str()); };
  run.AnswerBoxes({answer, {IDOK, L"", {}}, {IDOK, L"", {}}});
  EXPECT_EQ(test.nExitCode, run.Run());

  ASSERT_EQ(1 + test.vecLaterTexts.size(), run.Boxes().size());
  const TSeenBox& prompt = run.Boxes()[0];
  EXPECT_EQ(PACKAGE_TITLE, prompt.strCaption);
  EXPECT_EQ(L"Cannot create the file\n" + strTarget, prompt.strText);
  EXPECT_EQ((std::vector<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE}), prompt.vecButtons);
  EXPECT_EQ(IDTRYAGAIN, prompt.nDefaultButton);
  for (size_t i = 0; i < test.vecLaterTexts.size(); ++i) EXPECT_EQ(test.vecLaterTexts[i], run.Boxes()[i + 1].strText);

  EXPECT_EQ(test.bWritten, std::filesystem::is_regular_file(strTarget));
  EXPECT_EQ(!test.bWritten, std::filesystem::is_directory(strTarget));
  // The files before it are written either way; those after it only when the run goes on.
  EXPECT_TRUE(std::filesystem::exists(run.Destination() + L"\\drivers\\x64\\driver.inf"));
  EXPECT_EQ(test.nExitCode == 0, std::filesystem::exists(run.Destination() + L"\\skipped.txt"));
  EXPECT_EQ(0u, run.TempEntries());
}

INSTANTIATE_TEST_SUITE_P(
    Package, CreateFailure,
    ::testing::Values(TCreateFailureCase{"TryAgain", IDTRYAGAIN, 0, true, {}},
                      TCreateFailureCase{"Continue", IDCONTINUE, 0, false, {}},
                      TCreateFailureCase{"Cancel",
                                         IDCANCEL,
                                         1,
                                         false,
                                         {L"Error while unpacking archive",
                                          L"The driver files could not be unpacked. Error code: 11"}}),
    [](const ::testing::TestParamInfo<TCreateFailureCase>& info) { return std::string(info.param.pName); });

TEST(ProgressPage, CancelAsksAndStopsBeforeTheNextFile) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  PassWizardPages(run);
  // The close request first, answered No; then Cancel, answered Yes.
  run.Script(L"progress *\\driver.inf: close");
  run.Script(L"progress *\\readme.txt: press 2");
  run.AnswerBoxes({{IDNO, L"ask-cancel", {}}, {IDYES, L"", {}}});
  EXPECT_EQ(2, run.Run());

  ASSERT_EQ(2u, run.Boxes().size());
  for (const TSeenBox& box : run.Boxes()) {
    EXPECT_EQ(PACKAGE_TITLE, box.strCaption);
    EXPECT_EQ(L"Do you really want to stop copying the driver files?", box.strText);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), box.vecButtons);
    EXPECT_EQ(IDNO, box.nDefaultButton);
  }
  // The file being asked about when Yes came is written; the next one is not.
  EXPECT_TRUE(std::filesystem::exists(run.Destination() + L"\\drivers\\x64\\driver.inf"));
  EXPECT_TRUE(std::filesystem::exists(run.Destination() + L"\\readme.txt"));
  EXPECT_FALSE(std::filesystem::exists(run.Destination() + L"\\redirected.txt"));
  EXPECT_TRUE(run.RecordLines(L"SetVar ZKEXTERR").empty());
  EXPECT_FALSE(run.InstallerStarted());
  EXPECT_EQ(0u, run.TempEntries());
}

TEST(ProgressPage, HidesCancelWhenTheRuntimeSaysSo) {
  CPackageRun run;
  run.WritePackage(MakePackage(L"main.7z", L"runtime.7z"));
  PassWizardPages(run);
  run.Script(L"lock ZKEXTHC=1");
  EXPECT_EQ(0, run.Run());
  EXPECT_EQ(std::vector<std::wstring>{L"page progress shown: 1=off 2=hidden 3=off 20=on 21=on"},
            run.RecordLines(L"page progress shown"));
}

}  // namespace
