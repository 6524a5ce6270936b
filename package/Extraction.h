#pragma once
// Extraction of the main archive into the destination folder: a progress page unless the package
// runs silently, the runtime library's decision for each file, retries when a file cannot be
// created, and the decoder's failures in words.

#include "PackageContext.h"
#include "ZKCoreInterface.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CSevenZipArchive;

// Result codes of an extraction: the decoder's codes, and two of the package's own that share
// their numbering.
enum EExtractionCode : int {
  EXTRACTION_OK = 0,
  EXTRACTION_MEMORY_OR_CANCELLED = 2,  // no input buffer, or the user cancelled
  EXTRACTION_UNPACKING_ERROR = 11,     // archive not reachable, bad name, file not created or written
};

// The target path buffer the per-file hook works on, in characters.
constexpr size_t TARGET_PATH_CHARS = 782;

// What the per-file hook answers.
enum EPerFileAnswer : int {
  PER_FILE_WRITE = 0,
  PER_FILE_SKIP = 1,
  PER_FILE_CANCEL = 2,
};

// Decides on one file before it is written: the target path buffer (TARGET_PATH_CHARS characters,
// which the hook may rewrite), the file's size, 0, and the modification time when the archive has
// one.
using PER_FILE_HOOK = int (*)(wchar_t* pTarget, uint64_t qwSize, int nReserved, const FILETIME* pModificationTime);

// The message the package shows for an extraction's result code.
LPCWSTR ExtractionMessage(int nCode);

class CExtraction {
public:
  explicit CExtraction(TPackageContext& context) : m_context(context) {}
  CExtraction(const CExtraction&) = delete;
  CExtraction& operator=(const CExtraction&) = delete;

  // StartExtraction: extracts the archive at the offset of the program file into the destination
  // folder, creating that folder when needed. Returns the result code, 0 on success.
  int Start(const std::wstring& strProgramPath, const std::wstring& strDestination, uint64_t qwArchiveOffset,
            bool bSilent, ZKPAGECALLBACK pProgressCallback, PER_FILE_HOOK pPerFileHook);

  // The user, or the per-file hook, cancelled the run.
  bool IsCancelled() const { return m_bCancelled; }
  // The files the per-file hook let through.
  unsigned FileCount() const { return m_nFileCount; }

  // The package's progress page callback and per-file hook, acting on the extraction under way.
  static int CALLBACK ProgressCallback(int nEvent, HWND hPage, int nControlId);
  static int PerFileHook(wchar_t* pTarget, uint64_t qwSize, int nReserved, const FILETIME* pModificationTime);

private:
  int ExtractPackage();
  // 0 to go on with the next entry, else the code that ends the run.
  int ExtractEntry(CSevenZipArchive& archive, uint32_t nEntry);
  int WriteEntryFile(const CSevenZipArchive& archive, uint32_t nEntry, LPCWSTR pTarget, const BYTE* pData,
                     size_t cbData);
  void AddWork(uint64_t qwWork);
  void OnProgressPageShown(HWND hPage);
  void AskCancel(HWND hPage);
  int DecideOnFile(wchar_t* pTarget);

  TPackageContext& m_context;
  std::wstring m_strProgramPath;
  std::wstring m_strDestination;
  uint64_t m_qwArchiveOffset = 0;
  bool m_bSilent = false;
  PER_FILE_HOOK m_pPerFileHook = nullptr;
  bool m_bCancelled = false;
  HWND m_hPage = nullptr;
  HWND m_hBar = nullptr;
  HWND m_hText = nullptr;
  uint64_t m_qwTotalWork = 0;
  uint64_t m_qwDoneWork = 0;
  unsigned m_nFileCount = 0;

  // The run the callbacks act on.
  static CExtraction* s_pCurrent;
};
