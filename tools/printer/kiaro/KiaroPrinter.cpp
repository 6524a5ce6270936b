#include "KiaroPrinter.h"

#include <atomic>
#include <fstream>

namespace {

// The model text the driver ships: its first line, in Windows-1252 (the e with the acute accent is
// one byte).
const char MODEL_TEXT[] = "Kiaro VP-750 \xE9tiquette\r\nsecond line\r\n";
// What the library answers a printer it cannot reach: TIMEOUT.
const char NOT_REACHED[] = "result=0x30000002\n";

void WriteText(const std::wstring& strPath, const std::string& strText) {
  std::ofstream file(strPath.c_str(), std::ios::binary | std::ios::trunc);
  file << strText;
}

}  // namespace

CKiaroPrinter::CKiaroPrinter() {
  static std::atomic<int> s_nPrinters{0};
  wchar_t szTemp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, szTemp);
  m_strFolder = std::wstring(szTemp) + L"kiaro-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++s_nPrinters);
  CreateDirectoryW(m_strFolder.c_str(), nullptr);
  WriteText(m_strFolder + L"\\Kiaro OP.ini", MODEL_TEXT);
  WriteScenario();
}

CKiaroPrinter::~CKiaroPrinter() {
  for (const std::wstring& strPath : {m_strFolder + L"\\Kiaro OP.ini", ScenarioPath(), ScenarioPath() + L".calls"})
    DeleteFileW(strPath.c_str());
  RemoveDirectoryW(m_strFolder.c_str());
}

void CKiaroPrinter::SetStatus(const std::string& strScenario) {
  m_strStatus = strScenario;
  WriteScenario();
}

void CKiaroPrinter::SwitchOff(bool bOff) {
  CSimulatedPrinter::SwitchOff(bOff);
  m_bOff = bOff;
  WriteScenario();
}

std::vector<std::wstring> CKiaroPrinter::DependentFiles(const std::wstring& strLibrary) const {
  std::vector<std::wstring> vecFiles = {L"C:\\Drivers\\KiaroUI.dll", m_strFolder + L"\\Kiaro OP.ini", ScenarioPath()};
  if (!strLibrary.empty()) vecFiles.insert(vecFiles.begin() + 1, strLibrary);
  return vecFiles;
}

void CKiaroPrinter::WriteScenario() {
  // A later line wins over an earlier one of the same key.
  WriteText(ScenarioPath(), m_strStatus + (m_bOff ? NOT_REACHED : ""));
}
