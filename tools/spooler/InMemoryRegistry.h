#pragma once
// The spooler's registry callbacks (MONITORREG) over keys and values held in memory. Keys are
// paths below HKEY_LOCAL_MACHINE, or below HKEY_CURRENT_USER as the paths CurrentUserKey gives,
// compared without regard to case, as the registry does. Every callback checks that the spooler
// handle it was given arrives as its last argument.

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class CInMemoryRegistry {
public:
  explicit CInMemoryRegistry(HANDLE hSpooler);
  ~CInMemoryRegistry();

  const MONITORREG* Callbacks() const { return &m_Callbacks; }

  // The key the monitor reads a printer's driver settings from, below HKEY_LOCAL_MACHINE.
  static std::wstring PrinterDriverDataKey(const std::wstring& strPrinter);
  // The path of a key below HKEY_CURRENT_USER, for the accessors below.
  static std::wstring CurrentUserKey(const std::wstring& strSubKey);

  void SetValue(const std::wstring& strKey, const std::wstring& strName, DWORD dwType, std::vector<BYTE> vecData);
  void SetString(const std::wstring& strKey, const std::wstring& strName, const std::wstring& strValue);
  void SetDword(const std::wstring& strKey, const std::wstring& strName, DWORD dwValue);
  // The value's bytes; false when the key or value does not exist.
  bool GetValue(const std::wstring& strKey, const std::wstring& strName, DWORD& dwType,
                std::vector<BYTE>& vecData) const;

  // Callbacks that arrived with a spooler handle other than the one of this registry.
  int WrongSpoolerHandleCalls() const;

private:
  struct TValue {
    DWORD dwType = REG_NONE;
    std::vector<BYTE> vecData;
  };
  using TKey = std::map<std::wstring, TValue>;  // lower-case value name -> value

  static LONG WINAPI CreateKey(HANDLE hKey, LPCWSTR pSubKey, DWORD, REGSAM, PSECURITY_ATTRIBUTES, PHANDLE phResult,
                               PDWORD pdwDisposition, HANDLE hSpooler);
  static LONG WINAPI OpenKey(HANDLE hKey, LPCWSTR pSubKey, REGSAM, PHANDLE phResult, HANDLE hSpooler);
  static LONG WINAPI CloseKey(HANDLE hKey, HANDLE hSpooler);
  static LONG WINAPI SetValueCallback(HANDLE hKey, LPCWSTR pName, DWORD dwType, const BYTE* pData, DWORD cbData,
                                      HANDLE hSpooler);
  static LONG WINAPI QueryValue(HANDLE hKey, LPCWSTR pName, PDWORD pdwType, PBYTE pData, PDWORD pcbData,
                                HANDLE hSpooler);

  // The registry a callback belongs to, or null (counted) when hSpooler is not the one it gave.
  static CInMemoryRegistry* Check(HANDLE hSpooler);
  // The full lower-case path of hKey's sub-key, or false when hKey is not a key of ours.
  bool KeyPath(HANDLE hKey, LPCWSTR pSubKey, std::wstring& strPath) const;
  HANDLE NewHandle(const std::wstring& strPath);

  static constexpr const wchar_t* CURRENT_USER_ROOT = L"HKEY_CURRENT_USER";

  HANDLE m_hSpooler;
  MONITORREG m_Callbacks{};
  mutable std::mutex m_mutex;
  std::map<std::wstring, TKey> m_mapKeys;     // lower-case path -> values
  std::map<HANDLE, std::wstring> m_mapHandles;  // open key -> lower-case path
  ULONG_PTR m_nNextHandle = 0x1000;
  int m_nWrongSpoolerHandles = 0;
};
