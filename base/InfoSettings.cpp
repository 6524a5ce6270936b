/*
 * Reads a printer's driver settings from its PrinterDriverData registry key through the CSystem
 * registry calls. CPrinterDriverDataKey keeps the key open for its own lifetime and answers DWORD
 * and text values as optionals, absent on any failure. CInfoSettings uses one such key once to
 * fetch the Info text, parses it with pugixml and keeps the PrinterData element for the lookups
 * Get makes later.
 */
#include "InfoSettings.h"

#include "System.h"

#include <cwchar>
#include <vector>

std::wstring PrinterDriverDataKey(LPCWSTR pPrinterName) {
  return std::wstring(L"System\\CurrentControlSet\\Control\\Print\\Printers\\") + (pPrinterName ? pPrinterName : L"") +
         L"\\PrinterDriverData";
}

CPrinterDriverDataKey::CPrinterDriverDataKey(CSystem& system, LPCWSTR pPrinterName) : m_system(system) {
  constexpr REGSAM KEY_READ_ACCESS = 0x20019;
  if (m_system.RegOpenKey(HKEY_LOCAL_MACHINE, PrinterDriverDataKey(pPrinterName).c_str(), KEY_READ_ACCESS, &m_hKey) !=
      ERROR_SUCCESS)
    m_hKey = nullptr;
}

CPrinterDriverDataKey::~CPrinterDriverDataKey() {
  if (m_hKey) m_system.RegCloseKey(m_hKey);
}

std::optional<DWORD> CPrinterDriverDataKey::ReadDword(LPCWSTR pValueName) {
  // The value's type is not checked; a value longer than four bytes makes the query fail and reads
  // as absent.
  DWORD dwValue = 0, dwType = 0, cbValue = sizeof(dwValue);
  if (!m_hKey ||
      m_system.RegQueryValue(m_hKey, pValueName, &dwType, reinterpret_cast<PBYTE>(&dwValue), &cbValue) != ERROR_SUCCESS)
    return std::nullopt;
  return dwValue;
}

std::optional<std::wstring> CPrinterDriverDataKey::ReadText(LPCWSTR pValueName) {
  DWORD dwType = 0, cbValue = 0;
  if (!m_hKey || m_system.RegQueryValue(m_hKey, pValueName, &dwType, nullptr, &cbValue) != ERROR_SUCCESS)
    return std::nullopt;
  // One extra character leaves room for a zero: 10 bytes give 6 characters.
  std::vector<wchar_t> vecText(cbValue / sizeof(wchar_t) + 1, L'\0');
  if (m_system.RegQueryValue(m_hKey, pValueName, &dwType, reinterpret_cast<PBYTE>(vecText.data()), &cbValue) !=
      ERROR_SUCCESS)
    return std::nullopt;
  vecText[cbValue / sizeof(wchar_t)] = L'\0';  // the stored text need not end with its zero
  // The text ends at its first zero, even when the stored value holds more.
  return std::wstring(vecText.data());
}

CInfoSettings::CInfoSettings(CSystem& system, LPCWSTR pPrinterName) {
  CPrinterDriverDataKey key(system, pPrinterName);
  std::optional<std::wstring> strXml = key.ReadText(L"Info");
  // When loading fails or no PrinterData element exists, m_settings stays an empty node and every
  // Get answers absent.
  if (strXml && m_document.load_string(strXml->c_str())) m_settings = m_document.child(L"PrinterData");
}

std::optional<long> CInfoSettings::Get(LPCWSTR pName) const {
  pugi::xml_node setting = m_settings.child(pName);
  if (!setting) return std::nullopt;
  // Text that is not a decimal number, or is empty, reads as 0 rather than as absent.
  return std::wcstol(setting.text().get(), nullptr, 10);
}
