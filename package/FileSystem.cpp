/*
 * Wraps Win32 file calls for the extractor. CFileHandle owns a handle and closes it exactly once,
 * while the free functions open, seek, read, write, stamp and create folders. Each one reports
 * failure as a bool, or ignores it where the caller finds out later.
 */
#include "FileSystem.h"

#include <algorithm>

// Self-assignment does nothing, which stops the handle from being closed out from under itself.
CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_hFile = other.m_hFile;
    other.m_hFile = INVALID_HANDLE_VALUE;
  }
  return *this;
}

// The member is cleared before CloseHandle, so a second Close or the destructor never closes the
// same handle twice.
bool CFileHandle::Close() {
  if (!IsValid()) return true;
  HANDLE hFile = m_hFile;
  m_hFile = INVALID_HANDLE_VALUE;
  return CloseHandle(hFile) != FALSE;
}

CFileHandle OpenForReading(LPCWSTR pPath) {
  return CFileHandle(
      CreateFileW(pPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool SeekTo(HANDLE hFile, uint64_t qwOffset) {
  // Offsets above INT64_MAX would turn negative as a LONGLONG, so they fail instead.
  if (qwOffset > uint64_t(INT64_MAX)) return false;
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(qwOffset);
  return SetFilePointerEx(hFile, offset, nullptr, FILE_BEGIN) != FALSE;
}

bool ReadExactly(HANDLE hFile, void* pData, DWORD cbData) {
  DWORD cbRead = 0;
  return ReadFile(hFile, pData, cbData, &cbRead, nullptr) && cbRead == cbData;
}

bool WriteAll(HANDLE hFile, const BYTE* pData, size_t cbData) {
  // WriteFile takes 32-bit counts: large files go in slices.
  constexpr size_t MAX_SLICE = 1u << 30;
  while (cbData > 0) {
    // Slices of 1 GiB each: a 3.5 GiB buffer goes out as three 1 GiB writes followed by one of 0.5
    // GiB.
    DWORD cbSlice = static_cast<DWORD>(std::min(cbData, MAX_SLICE));
    DWORD cbWritten = 0;
    if (!WriteFile(hFile, pData, cbSlice, &cbWritten, nullptr) || cbWritten != cbSlice) return false;
    pData += cbSlice;
    cbData -= cbSlice;
  }
  return true;
}

void SetLastWriteTime(HANDLE hFile, const std::optional<FILETIME>& modificationTime) {
  // The creation and access times stay as they are.
  if (modificationTime) SetFileTime(hFile, nullptr, nullptr, &*modificationTime);
}

void SetAttributes(LPCWSTR pPath, const std::optional<DWORD>& attributes) {
  if (attributes) SetFileAttributesW(pPath, *attributes);
}

bool IsExistingFolder(LPCWSTR pPath) {
  DWORD dwAttributes = GetFileAttributesW(pPath);
  return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateDirectoryPath(const std::wstring& strPath) {
  std::wstring strFolders = strPath.substr(0, MAX_PATH);
  if (strFolders.empty() || strFolders.back() != L'\\') strFolders += L'\\';
  // Cuts at each separator after position 0: "C:\A\B" gives "C:", "C:\A" and "C:\A\B" in turn, and
  // a call that fails is passed over.
  for (size_t nEnd = strFolders.find_first_of(L"\\/", 1); nEnd != std::wstring::npos;
       nEnd = strFolders.find_first_of(L"\\/", nEnd + 1)) {
    CreateDirectoryW(strFolders.substr(0, nEnd).c_str(), nullptr);
  }
}

std::wstring PathBeforeLastSeparator(const std::wstring& strPath) {
  size_t nSeparator = strPath.rfind(L'\\');
  // A "/" is looked for only when the path has no backslash at all, so "a/b\c" gives "a/b".
  if (nSeparator == std::wstring::npos) nSeparator = strPath.rfind(L'/');
  if (nSeparator != std::wstring::npos) return strPath.substr(0, nSeparator);
  // "C:file" gives "C:"; "file" gives an empty string, which DecideOnFile treats as no folder to
  // create.
  size_t nColon = strPath.rfind(L':');
  return nColon != std::wstring::npos ? strPath.substr(0, nColon + 1) : std::wstring();
}
