/*
 * Creates and deletes the package's temporary folder. A seed is formatted as eight hexadecimal
 * digits after "zk", and CreateTempFolder moves on to new seeds until it finds a name it can
 * create. RemoveTempFolder empties the folder depth-first with the find functions, then removes
 * it, and stops at the first error.
 */
#include "TempFolder.h"

#include <cwchar>
#include <memory>

namespace {

struct TFindCloser {
  void operator()(HANDLE hFind) const { FindClose(hFind); }
};

bool IsDotEntry(LPCWSTR pName) { return wcscmp(pName, L".") == 0 || wcscmp(pName, L"..") == 0; }

}  // namespace

DWORD TempFolderSeed() {
  return (GetTickCount() << 12) ^ (GetCurrentThreadId() << 14) ^ GetCurrentProcessId();
}

std::wstring TempFolderName(const std::wstring& strTempPath, DWORD dwSeed) {
  wchar_t szSeed[9];
  // Nine characters are eight digits plus the terminating zero; "%08X" pads, so seed 0x1F gives
  // "zk0000001F".
  swprintf(szSeed, 9, L"%08X", static_cast<unsigned>(dwSeed));
  return strTempPath + L"zk" + szSeed;
}

bool CreateTempFolder(const std::wstring& strTempPath, DWORD dwSeed, std::wstring& strFolder) {
  for (int nAttempt = 0; nAttempt < TEMP_FOLDER_ATTEMPTS; ++nAttempt) {
    std::wstring strName = TempFolderName(strTempPath, dwSeed);
    if (GetFileAttributesW(strName.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (CreateDirectoryW(strName.c_str(), nullptr)) {
        strFolder = strName + L'\\';
        return true;
      }
      // A create that loses a race to another creator fails with ERROR_ALREADY_EXISTS and tries
      // the next seed; any other failure ends the search.
      if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    dwSeed += GetTickCount();
  }
  return false;
}

DWORD RemoveTempFolder(const std::wstring& strFolder) {
  WIN32_FIND_DATAW found;
  std::unique_ptr<void, TFindCloser> find(FindFirstFileW((strFolder + L'*').c_str(), &found));
  if (find.get() == INVALID_HANDLE_VALUE) {
    // Released so that the deleter never calls FindClose on INVALID_HANDLE_VALUE.
    find.release();
    return GetLastError();
  }
  do {
    if (IsDotEntry(found.cFileName)) continue;
    std::wstring strPath = strFolder + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The subfolder gets a final "\" because names and "*" are appended to it directly.
      if (DWORD dwError = RemoveTempFolder(strPath + L'\\')) return dwError;
    } else if (!SetFileAttributesW(strPath.c_str(), FILE_ATTRIBUTE_NORMAL) || !DeleteFileW(strPath.c_str())) {
      return GetLastError();
    }
  } while (FindNextFileW(find.get(), &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) return GetLastError();
  // The search handle is closed before the folder itself is removed.
  find.reset();
  return RemoveDirectoryW(strFolder.c_str()) ? ERROR_SUCCESS : GetLastError();
}
