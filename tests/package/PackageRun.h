#pragma once
// One run of a package under Wine, as a test sets it up: the package file in a work folder of its
// own, a destination and a temporary folder there, the stand-in runtime's script, the answers the
// window driver gives to the package's message boxes, and afterwards the exit code, the boxes
// seen, the runtime's record and the installer's record.

#include "PackageFiles.h"
#include "WindowDriver.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct TInstallerRecord {
  std::wstring strProgram;
  std::wstring strDirectory;
  std::wstring strCommandLine;
  int nShowMode = 0;
};

class CPackageRun {
public:
  // A fresh work folder named after the running test.
  CPackageRun();
  CPackageRun(const CPackageRun&) = delete;
  CPackageRun& operator=(const CPackageRun&) = delete;

  const std::wstring& Folder() const { return m_strFolder; }
  std::wstring Destination() const { return m_strFolder + L"\\dest"; }
  std::wstring TempFolder() const { return m_strFolder + L"\\temp"; }
  std::wstring PackagePath() const { return m_strFolder + L"\\package.exe"; }

  void WritePackage(const TBytes& package) const { WriteBytes(PackagePath(), package); }
  // A line of the runtime's script (its record and picture folder are set already).
  void Script(const std::wstring& strLine) { m_vecScript.push_back(strLine); }
  // Runs silently into the destination folder.
  void SilentIntoDestination();
  void AnswerBoxes(std::vector<TBoxAnswer> vecAnswers) { m_vecAnswers = std::move(vecAnswers); }
  // The temporary path the package gets ("TMP"); the run's own temporary folder unless set.
  void SetTempPath(const std::wstring& strTempPath) { m_strTempPath = strTempPath; }

  // Runs the package to its end and returns its exit code.
  int Run();

  const std::vector<TSeenBox>& Boxes() const { return m_vecBoxes; }
  // The texts of the boxes seen, in order.
  std::vector<std::wstring> BoxTexts() const;
  std::vector<std::wstring> RuntimeRecord() const;
  // The record's lines that start with the prefix.
  std::vector<std::wstring> RecordLines(const std::wstring& strPrefix) const;
  // The installer's record, once it has written it (the package does not wait for it).
  std::optional<TInstallerRecord> WaitForInstaller() const;
  // Whether an installer was started: one that the package started has written its record within
  // moments of the package's end.
  bool InstallerStarted() const;
  // Files and folders left in the temporary path.
  size_t TempEntries() const;

private:
  std::wstring m_strFolder;
  std::vector<std::wstring> m_vecScript;
  std::vector<TBoxAnswer> m_vecAnswers;
  std::wstring m_strTempPath;
  std::vector<TSeenBox> m_vecBoxes;
};

// The title every message of the package carries.
inline const std::wstring PACKAGE_TITLE = L"Tarvosk Printer Driver";

// The folder pictures of pages and boxes are saved in, for a person to look at.
std::wstring PictureFolder();
// Every file and folder below the folder, relative to it, with "\" separators, sorted.
std::vector<std::wstring> TreeOf(const std::wstring& strFolder);
// Every file (not folder) below the folder, in the same form.
std::vector<std::wstring> FilesOf(const std::wstring& strFolder);
// Compares each file of the input folder with its copy in the destination: contents and
// modification time; both must hold the same files.
void ExpectSameFiles(const std::wstring& strInput, const std::wstring& strDestination);
