#pragma once
// The driver's settings in the printer's registry key "PrinterDriverData", read through the
// spooler's registry callbacks: plain values, and the "Info" value, an XML text whose top-level
// "PrinterData" element holds settings as child elements with decimal text.

#include <windows.h>

#include <pugixml.hpp>

#include <optional>
#include <string>

class CSystem;

// The printer's driver key below HKEY_LOCAL_MACHINE.
std::wstring PrinterDriverDataKey(LPCWSTR pPrinterName);

// An open "PrinterDriverData" key of one printer, closed with the object.
class CPrinterDriverDataKey {
public:
  CPrinterDriverDataKey(CSystem& system, LPCWSTR pPrinterName);
  ~CPrinterDriverDataKey();
  CPrinterDriverDataKey(const CPrinterDriverDataKey&) = delete;
  CPrinterDriverDataKey& operator=(const CPrinterDriverDataKey&) = delete;

  bool IsOpen() const { return m_hKey != nullptr; }
  std::optional<DWORD> ReadDword(LPCWSTR pValueName);
  std::optional<std::wstring> ReadText(LPCWSTR pValueName);

private:
  CSystem& m_system;
  HANDLE m_hKey = nullptr;
};

// The settings of the printer's "Info" value; a setting that is absent, or a value that is no XML,
// reads as absent.
class CInfoSettings {
public:
  CInfoSettings(CSystem& system, LPCWSTR pPrinterName);
  std::optional<long> Get(LPCWSTR pName) const;

private:
  pugi::xml_node m_settings;  // the "PrinterData" element, or none
  pugi::xml_document m_document;
};
