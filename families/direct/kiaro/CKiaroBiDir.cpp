/*
 * Wraps the Kiaro status library's exports, each looked up by name on first use and cached in its
 * pointer. OpenPort keeps the model, port and model-file texts, takes the shared maintenance mutex
 * when it comes within 1500 ms, and opens the port. GetPrinterStatus reads the record and its
 * level bytes, reopening the port once when the library asks for it. IsMaintenanceModel reads a
 * maintenance block and compares one byte. ClosePort and the destructor close the port and give
 * the mutex back.
 */
#include "CKiaroBiDir.h"

#include "KiaroErrorText.h"

#include <cstring>

namespace {

// Shared with the vendor's maintenance utility in other processes.
const wchar_t MAINTENANCE_MUTEX[] = L"RudidAvodiDediviz.KiaroMaintenanceUtility";
constexpr DWORD MUTEX_WAIT_MS = 1500;

constexpr DWORD MAINTENANCE_KIND = 0x2120000;
constexpr DWORD MAINTENANCE_BUFFER_SIZE = 255;
constexpr size_t MAINTENANCE_MODEL_BYTE = 4;

}  // namespace

// ClosePort returns early when no port is open. The second release covers a mutex taken by an
// OpenPort whose open failed.
CKiaroBiDir::~CKiaroBiDir() {
  ClosePort();
  ReleaseMutexHeld();
}

template <class TFunction>
TFunction CKiaroBiDir::Resolve(TFunction& pfn, const char* pszName) {
  // A pointer once found is kept. A missing export is looked up again on every call, and without a
  // module the pointer stays null.
  if (!pfn && m_hModule) pfn = reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(m_hModule, pszName)));
  return pfn;
}

void CKiaroBiDir::TakeMutex() {
  // Created without ownership: the wait takes it once, so the one release in ClosePort gives it
  // back. Owned at creation and then waited for, a new mutex would be held twice and the
  // maintenance utility would wait for it as long as the spooler thread lives.
  m_hMutex = CreateMutexW(nullptr, FALSE, MAINTENANCE_MUTEX);
  if (!m_hMutex) return;
  const DWORD dwWait = WaitForSingleObject(m_hMutex, MUTEX_WAIT_MS);
  // WAIT_ABANDONED also grants ownership, so that mutex is kept and released later like a normal
  // one.
  if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
    // The utility keeps the port: open it anyway, without the mutex.
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
}

void CKiaroBiDir::ReleaseMutexHeld() {
  if (!m_hMutex) return;
  ReleaseMutex(m_hMutex);
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

void* CKiaroBiDir::OpenWithKeptTexts() {
  return m_pfnOpenPort(m_strModel.c_str(), m_strPortName.c_str(), 0, m_strModelFile.c_str());
}

bool CKiaroBiDir::OpenPort(const std::wstring& strModel, const std::wstring& strPortName,
                           const std::wstring& strModelFile) {
  if (m_hPort) return false;
  if (!Resolve(m_pfnOpenPort, "CFTOpenPortSpExp")) {
    Log("CFTOpenPortSpExp not found in .dll");
    return false;
  }
  m_strModel = strModel;
  m_strPortName = strPortName;
  m_strModelFile = strModelFile;
  // Kept so that the reopen in GetPrinterStatus can reuse the same three texts.
  m_bTextsKept = true;
  // Gives back any mutex still held before taking it again, so this object never holds it twice.
  ReleaseMutexHeld();
  TakeMutex();
  // The port is opened whether or not the mutex was obtained.
  m_hPort = OpenWithKeptTexts();
  if (!m_hPort) {
    Log("OpenPort failed");
    return false;
  }
  return true;
}

void CKiaroBiDir::ClosePort() {
  if (!m_hPort) return;
  // Without the close export the handle stays set, but the mutex is still given back.
  if (Resolve(m_pfnClosePort, "CFTClosePortExp")) {
    m_pfnClosePort(m_hPort);
    m_hPort = nullptr;
  }
  ReleaseMutexHeld();
}

bool CKiaroBiDir::GetPrinterStatus(DWORD& dwLevel2, DWORD& dwLevel3, DWORD& dwLevel4, DWORD& dwLevel1,
                                   DWORD& dwLevel5, TKiaroStatusRecord* pRecord) {
  if (!m_hPort || !pRecord) return false;
  if (!Resolve(m_pfnGetPrinterStatus, "CFTGetPrinterStatusExp")) return false;
  BYTE abLevels[KIARO_LEVEL_BUFFER_SIZE] = {};
  // Clears the record only up to pLevels, then sets its size and attaches the stack buffer. It
  // runs again before the retry so the second call starts from a clean record.
  auto Prepare = [&] {
    memset(pRecord, 0, offsetof(TKiaroStatusRecord, pLevels));
    memset(abLevels, 0, sizeof(abLevels));
    pRecord->cbSize = sizeof(TKiaroStatusRecord);
    pRecord->pLevels = abLevels;
  };
  Prepare();
  DWORD dwResult = m_pfnGetPrinterStatus(m_hPort, pRecord);
  // Only one reopen and one retry are made; the second result is final.
  if (dwResult == KIARO_REOPEN_PORT) {
    if (Resolve(m_pfnOpenPort, "CFTOpenPortSpExp") && Resolve(m_pfnClosePort, "CFTClosePortExp") && m_hPort &&
        m_bTextsKept) {
      m_pfnClosePort(m_hPort);
      m_hPort = OpenWithKeptTexts();
      if (!m_hPort) Log("ReOpenPort failed");
    }
    Prepare();
    dwResult = m_pfnGetPrinterStatus(m_hPort, pRecord);
  }
  // The levels are copied even when the call failed; in that case they are the bytes left in the
  // zeroed buffer.
  dwLevel2 = abLevels[1];
  dwLevel3 = abLevels[2];
  dwLevel4 = abLevels[3];
  dwLevel1 = abLevels[0];
  dwLevel5 = abLevels[4];
  pRecord->pLevels = nullptr;  // the buffer ends with this call
  return dwResult == 0;
}

// Answers true on every failure: no open port, no export, or a library error. Otherwise it
// compares the fifth byte of the block with the letter.
bool CKiaroBiDir::IsMaintenanceModel(char chModel) {
  if (!m_hPort) return true;
  if (!Resolve(m_pfnReceiveMaintenance, "CFTReceiveMaintenanceExp")) {
    Log("GetProcAddress(CFTReceiveMaintenanceW) failed");
    return true;
  }
  BYTE abBuffer[MAINTENANCE_BUFFER_SIZE] = {};
  const DWORD dwResult = m_pfnReceiveMaintenance(m_hPort, MAINTENANCE_KIND, 0, abBuffer, sizeof(abBuffer), 1);
  if (dwResult != 0) {
    LogWideValue("CFTReceiveMaintenanceW failed: ", GetKiaroErrorText(dwResult).c_str());
    return true;
  }
  return abBuffer[MAINTENANCE_MODEL_BYTE] == static_cast<BYTE>(chModel);
}

bool CKiaroBiDir::IsMaintenanceModelX() { return IsMaintenanceModel('X'); }

bool CKiaroBiDir::IsMaintenanceModelW() { return IsMaintenanceModel('W'); }
