#include "RuntimeUnpack.h"

#include "FileSystem.h"
#include "SevenZipArchive.h"

#include <algorithm>

namespace {

// Entry names of this length or more, counting the terminating zero, do not fit a Windows path.
constexpr size_t NAME_LENGTH_LIMIT = MAX_PATH;

// Creates the folders of the target below the temporary folder, down to the target's last separator.
void CreateFoldersOf(const std::wstring& strTarget, size_t nFolderLength) {
  for (size_t nSeparator = strTarget.find(L'\\', nFolderLength); nSeparator != std::wstring::npos;
       nSeparator = strTarget.find(L'\\', nSeparator + 1)) {
    CreateDirectoryW(strTarget.substr(0, nSeparator).c_str(), nullptr);
  }
}

EFatalCode UnpackEntry(CSevenZipArchive& archive, UInt32 nEntry, const std::wstring& strFolder) {
  if (archive.NameLengthWithZero(nEntry) >= NAME_LENGTH_LIMIT) return FATAL_TEMP_RUNTIME;
  std::wstring strTarget = strFolder + archive.Name(nEntry);
  const BYTE* pData = nullptr;
  size_t cbData = 0;
  if (archive.Extract(nEntry, pData, cbData) != SZ_OK) return FATAL_DAMAGED_PACKAGE;
  std::replace(strTarget.begin(), strTarget.end(), L'/', L'\\');
  if (archive.IsFolder(nEntry)) {
    CreateFoldersOf(strTarget + L'\\', strFolder.size());
    return FATAL_NONE;
  }
  CreateFoldersOf(strTarget, strFolder.size());
  // The folder is fresh, so a file that is there already came from a second entry of the same
  // name: creating only new files refuses it.
  CFileHandle file(CreateFileW(strTarget.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid() || !WriteAll(file.Get(), pData, cbData)) return FATAL_TEMP_RUNTIME;
  SetLastWriteTime(file.Get(), archive.ModificationTime(nEntry));
  if (!file.Close()) return FATAL_TEMP_RUNTIME;
  SetAttributes(strTarget.c_str(), archive.Attributes(nEntry));
  return FATAL_NONE;
}

}  // namespace

EFatalCode UnpackRuntimeArchive(const std::wstring& strProgramPath, const TOverlayInfo& info,
                                const std::wstring& strFolder) {
  CFileHandle file = OpenForReading(strProgramPath.c_str());
  uint64_t qwRuntimeOffset = 0;
  CSevenZipArchive archive;
  if (!file.IsValid() || !FindRuntimeArchive(file.Get(), info, qwRuntimeOffset) ||
      !SeekTo(file.Get(), qwRuntimeOffset) || !archive.AllocateInputBuffer() || archive.Open(file.Get()) != SZ_OK) {
    return FATAL_DAMAGED_PACKAGE;
  }
  // Names are checked before anything is written, so a crafted archive leaves no trace.
  for (UInt32 nEntry = 0; nEntry < archive.EntryCount(); ++nEntry) {
    if (!StaysInsideFolder(archive.Name(nEntry))) return FATAL_DAMAGED_PACKAGE;
  }
  for (UInt32 nEntry = 0; nEntry < archive.EntryCount(); ++nEntry) {
    if (EFatalCode code = UnpackEntry(archive, nEntry, strFolder)) return code;
  }
  return FATAL_NONE;
}
