#include "TKiaroPrinterHandlerClass.h"

#include "BiDirType.h"
#include "DriverFiles.h"
#include "KiaroCodeTables.h"
#include "StatusBlockWriter.h"
#include "System.h"

#include <cwchar>
#include <iterator>

namespace {

const wchar_t STATUS_LIBRARY[] = L"CFLib.dll";
const wchar_t MODEL_TEXT_FILE[] = L" OP.ini";  // behind the driver's manufacturer name
const wchar_t MODEL_FILE[] = L".ini";

// The driver's embedded command that makes the job wait its number of milliseconds.
constexpr DWORD COMMAND_PAUSE = 8;
constexpr DWORD USB_PACKET_SIZE = 262144;
constexpr DWORD PACKET_SIZE = 1024;
// Status numbers from here on are printer errors; the maintenance mismatch is one of them.
constexpr LONG FIRST_ERROR_NUMBER = 1000;
constexpr LONG STATE_PRINTING = -3;
constexpr DWORD LAST_KNOWN_STATE = 11;
constexpr size_t LOGGED_WARNINGS = 4;

bool IsKiaroId(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_KIARO || dwBiDirType == BIDIR_TYPE_SWIFTCL || dwBiDirType == BIDIR_TYPE_KIARO2L ||
         dwBiDirType == BIDIR_TYPE_SWIFT2;
}

// The generations whose maintenance information names the model with X; the others name it with W.
bool IsMaintenanceModelXId(DWORD dwBiDirType) {
  return dwBiDirType == BIDIR_TYPE_KIARO || dwBiDirType == BIDIR_TYPE_KIARO2L;
}

PRINTER_DEFAULTSW PrinterUse() { return {nullptr, nullptr, PRINTER_ACCESS_USE}; }

}  // namespace

TKiaroPrinterHandlerClass::TKiaroPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  EnablePacketWriter();
}

DWORD TKiaroPrinterHandlerClass::HandleDriverCommand(DWORD dwType, DWORD dwParameter) {
  if (dwType != COMMAND_PAUSE) return 0;
  m_pSystem->Sleep(dwParameter);
  return 1;
}

DWORD TKiaroPrinterHandlerClass::ShouldDeleteJob() {
  // A USB printer reports the job's end itself; on every other port the job leaves the queue.
  return wcsncmp(m_strPortName.c_str(), L"USB", 3) != 0;
}

DWORD TKiaroPrinterHandlerClass::GetPacketSizeLimit() {
  return GetPortType(m_strPortName.c_str()) == PORT_TYPE_USB ? USB_PACKET_SIZE : PACKET_SIZE;
}

HMODULE TKiaroPrinterHandlerClass::LoadDependentDll(const std::wstring& strText) {
  const std::wstring strPath = FindDependentFile(strText);
  return strPath.empty() ? nullptr : LoadLibraryW(strPath.c_str());
}

std::wstring TKiaroPrinterHandlerClass::GetDriverManufacturer() {
  PRINTER_DEFAULTSW defaults = PrinterUse();
  const std::vector<BYTE> vecInfo = ReadPrinterDriverInfo(*m_pSystem, GetPrinterName(), 6, &defaults);
  if (vecInfo.empty()) return {};
  return DriverInfoText(vecInfo, reinterpret_cast<const DRIVER_INFO_6W*>(vecInfo.data())->pszMfgName);
}

std::wstring TKiaroPrinterHandlerClass::FindDependentFile(const std::wstring& strText) {
  PRINTER_DEFAULTSW defaults = PrinterUse();
  return ::FindDependentFile(*m_pSystem, GetPrinterName(), strText, &defaults);
}

std::wstring TKiaroPrinterHandlerClass::ReadModelText(const std::wstring& strPath) {
  std::vector<BYTE> vecData;
  if (strPath.empty() || !ReadWholeFile(strPath.c_str(), vecData)) return {};
  size_t cbLine = 0;
  while (cbLine < vecData.size() && vecData[cbLine] != '\r' && vecData[cbLine] != '\n') ++cbLine;
  if (cbLine == 0) return {};
  std::wstring strModel(cbLine, L'\0');
  const int cch = MultiByteToWideChar(1252, 0, reinterpret_cast<LPCSTR>(vecData.data()), static_cast<int>(cbLine),
                                      strModel.data(), static_cast<int>(strModel.size()));
  strModel.resize(cch > 0 ? static_cast<size_t>(cch) : 0);
  return strModel;
}

DWORD TKiaroPrinterHandlerClass::GetStatusFromKiaro(LONG& nStatus, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                    bool bMaintenance) {
  nStatus = STATUS_CODE_NO_ANSWER;
  auto NotReached = [&] {
    if (pStatus) WriteNotReached(*pStatus);
    return 0;
  };
  HMODULE hLibrary = LoadDependentDll(STATUS_LIBRARY);
  if (!hLibrary) {
    Log("LoadDependentDll Failed");
    return NotReached();
  }
  auto pLink = std::make_unique<CKiaroBiDir>(hLibrary);
  // A missing model text or model file is the library's to judge: it gets empty texts.
  const std::wstring strManufacturer = GetDriverManufacturer();
  const std::wstring strModel = ReadModelText(FindDependentFile(strManufacturer + MODEL_TEXT_FILE));
  const std::wstring strModelFile = FindDependentFile(strManufacturer + MODEL_FILE);
  if (!pLink->OpenPort(strModel, m_strPortName, strModelFile)) {
    Log("Open port FAILED");
    return NotReached();
  }
  TKiaroStatusRecord record{};
  DWORD adwLevels[5] = {};  // the level bytes 2, 3, 4, 1 and 5: the block's levels 4 to 8
  if (!pLink->GetPrinterStatus(adwLevels[0], adwLevels[1], adwLevels[2], adwLevels[3], adwLevels[4], &record)) {
    Log("Status Retrival FAILED");
    pLink.reset();  // closes the port and frees the library
    SetLastError(ERROR_READ_FAULT);
    return NotReached();
  }
  bool bMaintenanceMismatch = false;
  if (bMaintenance) {
    bMaintenanceMismatch =
        IsMaintenanceModelXId(dwBiDirType) ? !pLink->IsMaintenanceModelX() : !pLink->IsMaintenanceModelW();
  }
  Log("Status Received");
  if (IsLoggingEnabled()) {
    LogDataFromPrinter(reinterpret_cast<const BYTE*>(&record), sizeof(record));
    LogValue("Main status:", static_cast<int>(record.dwMainStatus), 0, TRUE);
  }
  pLink.reset();
  return MapRecord(nStatus, pStatus, dwBiDirType, record, adwLevels, bMaintenanceMismatch);
}

DWORD TKiaroPrinterHandlerClass::MapRecord(LONG& nStatus, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                           const TKiaroStatusRecord& record, const DWORD (&adwLevels)[5],
                                           bool bMaintenanceMismatch) {
  if (pStatus) {
    for (size_t i = 0; i < std::size(adwLevels); ++i) pStatus->awLevels[3 + i] = static_cast<WORD>(adwLevels[i]);
  }
  const DWORD dwMain = record.dwMainStatus;
  const DWORD dwState = dwMain & KIARO_MAIN_STATE_MASK;
  const bool bWarnings = (dwMain & KIARO_WARNINGS_PRESENT) != 0;
  DWORD dwResult = 1;
  if (dwState == 0 || dwState > LAST_KNOWN_STATE) {
    dwResult = 0;
  } else if (dwState == 4) {
    nStatus = STATE_PRINTING;
    Log("Printing :");
  } else if (dwState == 10 || dwState == 11) {
    nStatus = 0;
    for (WORD wCode : record.awErrors) {
      if (wCode) LogValue("Error :", wCode, 0, TRUE);
    }
  } else {
    nStatus = static_cast<LONG>(dwState);
    for (size_t i = 0; bWarnings && i < LOGGED_WARNINGS; ++i) LogValue("Warning :", record.awWarnings[i], 0, TRUE);
  }
  if (!pStatus) return dwResult;
  CStatusBlockWriter writer(*pStatus);
  if (bMaintenanceMismatch) {
    nStatus = KIARO_MAINTENANCE_MISMATCH;
    writer.Add(static_cast<SHORT>(nStatus));
  } else {
    if (dwMain != 10 && dwMain != 11 && !bWarnings) writer.Add(static_cast<SHORT>(nStatus));
    for (WORD wCode : record.awFurther) {
      if (wCode) writer.Add(static_cast<SHORT>(wCode));
    }
    for (WORD wCode : record.awErrors) {
      if (!wCode) continue;
      if (const std::optional<SHORT> nNumber = GetKiaroErrorNumber(dwBiDirType, wCode)) writer.Add(*nNumber);
    }
    for (WORD wCode : record.awWarnings) {
      if (!bWarnings || !wCode) continue;
      if (const std::optional<SHORT> nNumber = GetKiaroWarningNumber(dwBiDirType, wCode)) writer.Add(*nNumber);
    }
    // An error state reads as its first number; one whose codes no table lists keeps the state
    // itself, as the other states do: 0 would read as ready.
    if (nStatus == 0) nStatus = writer.Count() != 0 ? pStatus->anNativeCodes[0] : static_cast<LONG>(dwState);
  }
  pStatus->nStatusCode = nStatus;
  return dwResult;
}

DWORD TKiaroPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                      DWORD dwVersion) {
  if (!IsKiaroId(dwBiDirType)) {
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    if (pStatus) WriteNotReached(*pStatus);
    return 0;
  }
  // The 48-byte block of the first version has no room for what the library reports.
  if (dwVersion < 2) return 0;
  LONG nStatus = STATUS_CODE_NO_ANSWER;
  const DWORD dwResult = GetStatusFromKiaro(nStatus, pStatus, dwBiDirType, false);
  // The status word is the block's status code: the poll's value goes to both.
  *pStatusWord = static_cast<DWORD>(nStatus);
  return dwResult;
}

DWORD TKiaroPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity,
                                               BYTE nMode, DWORD*) {
  if (nMode == STATUS_MODE_STATUS_MARKER || nMode == STATUS_MODE_END_OF_JOB) return 0;
  if (!IsKiaroId(dwBiDirType)) return 1;
  LONG nStatus = STATUS_CODE_NO_ANSWER;
  GetStatusFromKiaro(nStatus, pStatus, dwBiDirType, true);
  // A mapped error or the maintenance mismatch aborts the job; "printing" (-3) and "not reached"
  // (-1) are below the errors and never do. The job is never held back, so the result word stays.
  if (nStatus >= FIRST_ERROR_NUMBER) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  if (pStatus) pStatus->nStatusCode = nStatus;
  return 1;
}
