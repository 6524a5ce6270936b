#include "InMemoryRegistry.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

namespace {

// The registry the callbacks serve; one spooler stand-in lives at a time.
std::atomic<CInMemoryRegistry*> g_pRegistry{nullptr};

std::wstring Lower(std::wstring str) {
  std::transform(str.begin(), str.end(), str.begin(), [](wchar_t ch) { return wchar_t(std::towlower(ch)); });
  return str;
}

}  // namespace

CInMemoryRegistry::CInMemoryRegistry(HANDLE hSpooler) : m_hSpooler(hSpooler) {
  m_Callbacks.cbSize = sizeof(m_Callbacks);
  m_Callbacks.fpCreateKey = CreateKey;
  m_Callbacks.fpOpenKey = OpenKey;
  m_Callbacks.fpCloseKey = CloseKey;
  m_Callbacks.fpSetValue = SetValueCallback;
  m_Callbacks.fpQueryValue = QueryValue;
  g_pRegistry = this;
}

CInMemoryRegistry::~CInMemoryRegistry() {
  CInMemoryRegistry* pThis = this;
  g_pRegistry.compare_exchange_strong(pThis, nullptr);
}

std::wstring CInMemoryRegistry::PrinterDriverDataKey(const std::wstring& strPrinter) {
  return L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + strPrinter + L"\\PrinterDriverData";
}

std::wstring CInMemoryRegistry::CurrentUserKey(const std::wstring& strSubKey) {
  return std::wstring(CURRENT_USER_ROOT) + L"\\" + strSubKey;
}

void CInMemoryRegistry::SetValue(const std::wstring& strKey, const std::wstring& strName, DWORD dwType,
                                 std::vector<BYTE> vecData) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapKeys[Lower(strKey)][Lower(strName)] = {dwType, std::move(vecData)};
}

void CInMemoryRegistry::SetString(const std::wstring& strKey, const std::wstring& strName,
                                  const std::wstring& strValue) {
  auto* pBytes = reinterpret_cast<const BYTE*>(strValue.c_str());
  SetValue(strKey, strName, REG_SZ, {pBytes, pBytes + (strValue.size() + 1) * sizeof(wchar_t)});
}

void CInMemoryRegistry::SetDword(const std::wstring& strKey, const std::wstring& strName, DWORD dwValue) {
  auto* pBytes = reinterpret_cast<const BYTE*>(&dwValue);
  SetValue(strKey, strName, REG_DWORD, {pBytes, pBytes + sizeof(dwValue)});
}

bool CInMemoryRegistry::GetValue(const std::wstring& strKey, const std::wstring& strName, DWORD& dwType,
                                 std::vector<BYTE>& vecData) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto key = m_mapKeys.find(Lower(strKey));
  if (key == m_mapKeys.end()) return false;
  auto value = key->second.find(Lower(strName));
  if (value == key->second.end()) return false;
  dwType = value->second.dwType;
  vecData = value->second.vecData;
  return true;
}

int CInMemoryRegistry::WrongSpoolerHandleCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nWrongSpoolerHandles;
}

CInMemoryRegistry* CInMemoryRegistry::Check(HANDLE hSpooler) {
  CInMemoryRegistry* pRegistry = g_pRegistry;
  if (!pRegistry) return nullptr;
  if (hSpooler == pRegistry->m_hSpooler) return pRegistry;
  std::lock_guard<std::mutex> lock(pRegistry->m_mutex);
  ++pRegistry->m_nWrongSpoolerHandles;
  return nullptr;
}

bool CInMemoryRegistry::KeyPath(HANDLE hKey, LPCWSTR pSubKey, std::wstring& strPath) const {
  if (hKey == HKEY_LOCAL_MACHINE) {
    strPath.clear();
  } else if (hKey == HKEY_CURRENT_USER) {
    strPath = Lower(CURRENT_USER_ROOT);
  } else {
    auto handle = m_mapHandles.find(hKey);
    if (handle == m_mapHandles.end()) return false;
    strPath = handle->second;
  }
  if (pSubKey && *pSubKey) strPath += (strPath.empty() ? L"" : L"\\") + Lower(pSubKey);
  return true;
}

HANDLE CInMemoryRegistry::NewHandle(const std::wstring& strPath) {
  HANDLE hKey = reinterpret_cast<HANDLE>(m_nNextHandle += 4);
  m_mapHandles[hKey] = strPath;
  return hKey;
}

LONG WINAPI CInMemoryRegistry::CreateKey(HANDLE hKey, LPCWSTR pSubKey, DWORD, REGSAM, PSECURITY_ATTRIBUTES,
                                         PHANDLE phResult, PDWORD pdwDisposition, HANDLE hSpooler) {
  CInMemoryRegistry* pThis = Check(hSpooler);
  if (!pThis) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(pThis->m_mutex);
  std::wstring strPath;
  if (!pThis->KeyPath(hKey, pSubKey, strPath)) return ERROR_INVALID_HANDLE;
  bool bExisted = pThis->m_mapKeys.count(strPath) != 0;
  pThis->m_mapKeys[strPath];
  if (pdwDisposition) *pdwDisposition = bExisted ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *phResult = pThis->NewHandle(strPath);
  return ERROR_SUCCESS;
}

LONG WINAPI CInMemoryRegistry::OpenKey(HANDLE hKey, LPCWSTR pSubKey, REGSAM, PHANDLE phResult, HANDLE hSpooler) {
  CInMemoryRegistry* pThis = Check(hSpooler);
  if (!pThis) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(pThis->m_mutex);
  std::wstring strPath;
  if (!pThis->KeyPath(hKey, pSubKey, strPath)) return ERROR_INVALID_HANDLE;
  if (!pThis->m_mapKeys.count(strPath)) return ERROR_FILE_NOT_FOUND;
  *phResult = pThis->NewHandle(strPath);
  return ERROR_SUCCESS;
}

LONG WINAPI CInMemoryRegistry::CloseKey(HANDLE hKey, HANDLE hSpooler) {
  CInMemoryRegistry* pThis = Check(hSpooler);
  if (!pThis) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(pThis->m_mutex);
  return pThis->m_mapHandles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI CInMemoryRegistry::SetValueCallback(HANDLE hKey, LPCWSTR pName, DWORD dwType, const BYTE* pData,
                                                DWORD cbData, HANDLE hSpooler) {
  CInMemoryRegistry* pThis = Check(hSpooler);
  if (!pThis) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(pThis->m_mutex);
  std::wstring strPath;
  if (!pThis->KeyPath(hKey, nullptr, strPath)) return ERROR_INVALID_HANDLE;
  pThis->m_mapKeys[strPath][Lower(pName ? pName : L"")] = {dwType, {pData, pData + cbData}};
  return ERROR_SUCCESS;
}

LONG WINAPI CInMemoryRegistry::QueryValue(HANDLE hKey, LPCWSTR pName, PDWORD pdwType, PBYTE pData, PDWORD pcbData,
                                          HANDLE hSpooler) {
  CInMemoryRegistry* pThis = Check(hSpooler);
  if (!pThis) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(pThis->m_mutex);
  std::wstring strPath;
  if (!pThis->KeyPath(hKey, nullptr, strPath)) return ERROR_INVALID_HANDLE;
  auto key = pThis->m_mapKeys.find(strPath);
  if (key == pThis->m_mapKeys.end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.find(Lower(pName ? pName : L""));
  if (value == key->second.end()) return ERROR_FILE_NOT_FOUND;
  const TValue& found = value->second;
  if (pdwType) *pdwType = found.dwType;
  if (!pcbData) return pData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD cbAvailable = *pcbData;
  *pcbData = static_cast<DWORD>(found.vecData.size());
  if (!pData) return ERROR_SUCCESS;
  if (cbAvailable < found.vecData.size()) return ERROR_MORE_DATA;
  std::copy(found.vecData.begin(), found.vecData.end(), pData);
  return ERROR_SUCCESS;
}
