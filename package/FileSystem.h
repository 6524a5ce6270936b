#pragma once
// File and folder helpers of the package: an owned file handle and the path rules the package
// applies to the program's own path, the temporary folder and the extracted files.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Owns a file handle; closing reports its error, so a file written to disk can be checked.
class CFileHandle {
public:
  CFileHandle() = default;
  explicit CFileHandle(HANDLE hFile) : m_hFile(hFile) {}
  ~CFileHandle() { Close(); }
  CFileHandle(CFileHandle&& other) noexcept : m_hFile(other.m_hFile) { other.m_hFile = INVALID_HANDLE_VALUE; }
  CFileHandle& operator=(CFileHandle&& other) noexcept;
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;

  HANDLE Get() const { return m_hFile; }
  bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE && m_hFile != nullptr; }
  // False, with the thread's last error set, when closing failed; true when nothing was open.
  bool Close();

private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

// The existing file, for reading, shared with other readers.
CFileHandle OpenForReading(LPCWSTR pPath);
bool SeekTo(HANDLE hFile, uint64_t qwOffset);
// Reads exactly cbData bytes; a short read fails.
bool ReadExactly(HANDLE hFile, void* pData, DWORD cbData);
// Writes all bytes; a failed or short write fails.
bool WriteAll(HANDLE hFile, const BYTE* pData, size_t cbData);

// The stamps an archive may hold for a file, each applied only when present.
void SetLastWriteTime(HANDLE hFile, const std::optional<FILETIME>& modificationTime);
void SetAttributes(LPCWSTR pPath, const std::optional<DWORD>& attributes);

bool IsExistingFolder(LPCWSTR pPath);
// Creates every folder of the path in turn, from the root down; a final "\" is added when missing
// and at most MAX_PATH characters are taken. Folders that exist already, or cannot be created, are
// passed over: whoever writes into them finds out.
void CreateDirectoryPath(const std::wstring& strPath);
// The path cut at its last "\" (else at its last "/"; else after its last ":"; else empty), without
// the separator itself.
std::wstring PathBeforeLastSeparator(const std::wstring& strPath);
