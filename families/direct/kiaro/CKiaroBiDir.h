#pragma once
// The link to the Kiaro status library: its exports resolved by name on first use, the printer
// port opened and closed through it, the printer-status record and the maintenance information
// read. The vendor's maintenance utility shares the library's port: a named mutex keeps the two
// apart while the port is open.

#include "CKiaroBase.h"
#include "Log.h"
#include "TKiaroStatusRecord.h"

#include <string>

// The library's answer when its port must be closed and opened again.
constexpr DWORD KIARO_REOPEN_PORT = 0x30002058;

class CKiaroBiDir : private CKiaroBase, private TLog {
public:
  explicit CKiaroBiDir(HMODULE hModule) : CKiaroBase(hModule) {}
  ~CKiaroBiDir() override;

  // True when the library gave a port handle. A port already open is not opened again.
  virtual bool OpenPort(const std::wstring& strModel, const std::wstring& strPortName, const std::wstring& strModelFile);
  virtual void ClosePort();
  // True when the maintenance information cannot be read, or its fifth byte is the letter.
  virtual bool IsMaintenanceModelX();
  virtual bool IsMaintenanceModelW();
  // True when the record was read; the outs get the level bytes 2, 3, 4, 1 and 5 in any case.
  virtual bool GetPrinterStatus(DWORD& dwLevel2, DWORD& dwLevel3, DWORD& dwLevel4, DWORD& dwLevel1, DWORD& dwLevel5,
                                TKiaroStatusRecord* pRecord);

private:
  using PFN_OpenPort = void*(WINAPI*)(LPCWSTR pModel, LPCWSTR pPortName, DWORD dwReserved, LPCWSTR pModelFile);
  using PFN_ClosePort = DWORD(WINAPI*)(void* hPort);
  using PFN_GetPrinterStatus = DWORD(WINAPI*)(void* hPort, TKiaroStatusRecord* pRecord);
  using PFN_ReceiveMaintenance = DWORD(WINAPI*)(void* hPort, DWORD dwKind, DWORD dwReserved, BYTE* pBuffer,
                                                DWORD cbBuffer, DWORD dwCount);

  template <class TFunction>
  TFunction Resolve(TFunction& pfn, const char* pszName);
  bool IsMaintenanceModel(char chModel);
  void TakeMutex();
  void ReleaseMutexHeld();
  void* OpenWithKeptTexts();

  PFN_OpenPort m_pfnOpenPort = nullptr;
  PFN_ClosePort m_pfnClosePort = nullptr;
  PFN_GetPrinterStatus m_pfnGetPrinterStatus = nullptr;
  PFN_ReceiveMaintenance m_pfnReceiveMaintenance = nullptr;
  void* m_hPort = nullptr;
  std::wstring m_strModel;
  std::wstring m_strPortName;
  std::wstring m_strModelFile;
  bool m_bTextsKept = false;
  HANDLE m_hMutex = nullptr;
};
