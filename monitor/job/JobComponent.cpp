/*
 * Sets up job tracking from the driver's settings record and writes the job's status records into
 * a folder as files for the status application. Init must run first: it finds the folder, resets
 * the last-record memory and fills the record header. SetData attaches bytes to the next record.
 * StoreJobStatus fills the header, skips a record that repeats the last one, writes it as a new
 * file in the folder and then drops the attached bytes.
 */
#include "JobComponent.h"

#include "ByteView.h"
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Places in the settings record, counted from its job-tracking version.
constexpr size_t SETTINGS_VERSION = 0;
constexpr size_t SETTINGS_TEXT = 2;
constexpr size_t SETTINGS_FOLDER = 68;
constexpr size_t SETTINGS_JOB_NAME = 328;
constexpr size_t SETTINGS_CLIENT_TEXT = 596;
constexpr size_t SETTINGS_CLIENT_MACHINE = 636;
// The folder offset is read here as a WORD.
constexpr size_t SETTINGS_FOLDER_OFFSET = 670;
// Shorter records carry no client texts; this computer's name stands in.
constexpr DWORD SETTINGS_WITH_CLIENT_TEXTS = 599;
// A folder offset beyond this leaves job tracking off.
constexpr WORD MAX_FOLDER_OFFSET = 260;

}  // namespace

TJobComponent::TJobComponent() : m_pRecord(std::make_unique<TJobStatusRecord>()) {}

TJobComponent::~TJobComponent() = default;

// Data longer than JOB_RECORD_MAX_DATA is cut to it. With null data the bytes already held stay,
// and only the flag is set, so the next written record clears them.
DWORD TJobComponent::SetData(const BYTE* pData, DWORD cbData) {
  m_bDataStored = true;
  TJobStatusRecordHeader& header = m_pRecord->header;
  if (pData) {
    DWORD cbCopy = std::min(cbData, JOB_RECORD_MAX_DATA);
    memcpy(m_pRecord->abData, pData, cbCopy);
    header.wDataLength = static_cast<WORD>(cbCopy);
  }
  return header.wDataLength;
}

// Tracking is switched off first, so an Init that fails leaves it off.
bool TJobComponent::Init(const BYTE* pSettings, DWORD cbSettings, LPCWSTR pPrinterName) {
  m_bActive = 0;
  CByteView settings(pSettings, cbSettings);
  // Read unsigned: a negative offset would point before the text.
  WORD wFolderOffset = settings.Read<WORD>(SETTINGS_FOLDER_OFFSET);
  if (wFolderOffset > MAX_FOLDER_OFFSET) return false;
  settings.CopyText(SETTINGS_FOLDER, m_szFolder);
  // Records of version 2 or later with a non-zero offset get their folder start replaced; older
  // records keep the folder as written.
  if (settings.Read<BYTE>(SETTINGS_VERSION) >= 2 && wFolderOffset != 0 && !ReplaceFolderStart(wFolderOffset))
    return false;
  settings.CopyText(SETTINGS_JOB_NAME, m_szJobName);

  // The memory of the last record is reset, so the new job's first record is not compared with the
  // previous job's.
  m_wLastKind = 0xFFFF;
  m_dwLastJob = 0xFFFFFFFF;
  m_wLastState = 0xFFFF;
  m_nLastStatusCode = -6;
  m_bDataStored = false;
  TJobStatusRecordHeader& header = m_pRecord->header;
  header = {};
  header.wHeaderSize = JOB_RECORD_HEADER_SIZE;
  settings.CopyText(SETTINGS_TEXT, header.szSettingsText);
  if (pPrinterName) lstrcpynW(header.wszPrinterName, pPrinterName, std::size(header.wszPrinterName));
  // Records of 599 bytes or more carry the client texts; shorter ones get this computer's name as
  // the client machine.
  if (cbSettings >= SETTINGS_WITH_CLIENT_TEXTS) {
    settings.CopyText(SETTINGS_CLIENT_TEXT, header.szClientText);
    settings.CopyText(SETTINGS_CLIENT_MACHINE, header.szClientMachine);
  } else {
    char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cchComputer = sizeof(szComputer);
    if (GetComputerNameA(szComputer, &cchComputer)) memcpy(header.szClientMachine, szComputer, cchComputer);
  }

  // Tracking is active only when the folder exists and is a directory.
  DWORD dwAttributes = GetFileAttributesA(m_szFolder);
  m_bActive = dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return IsActive();
}

// The driver names the folder as seen on its own machine; the first wFolderOffset characters
// stand for the common application-data folder, which is put in their place.
bool TJobComponent::ReplaceFolderStart(WORD wFolderOffset) {
  // For example, "C:\ProgramData\X\Jobs" with offset 14 keeps "\X\Jobs" and appends it to the
  // common application-data folder. The min keeps an offset past the text's end at the terminator.
  std::string strRest(m_szFolder + std::min<size_t>(wFolderOffset, strlen(m_szFolder)));
  // The folder is cleared first, so any failure below leaves no folder, and StoreJobStatus then
  // writes nothing.
  m_szFolder[0] = 0;
  std::wstring strAppData;
  if (!GetCommonAppDataFolder(strAppData)) return false;
  char szAppData[MAX_PATH] = {};
  if (!WideCharToMultiByte(CP_ACP, 0, strAppData.c_str(), -1, szAppData, sizeof(szAppData), nullptr, nullptr))
    return false;
  int cchFolder = snprintf(m_szFolder, sizeof(m_szFolder), "%s%s", szAppData, strRest.c_str());
  if (cchFolder < 0 || static_cast<size_t>(cchFolder) >= sizeof(m_szFolder)) {
    m_szFolder[0] = 0;  // cut short it would name another folder
    return false;
  }
  return true;
}

// Answers true only when a record file was written.
bool TJobComponent::StoreJobStatus(DWORD dwJob, WORD wState, WORD wKind, LONG nStatusCode,
                                   const SHORT (&anValues)[JOB_STATUS_VALUE_COUNT]) {
  if (!m_bActive || !m_szFolder[0]) return false;
  TJobStatusRecordHeader& header = m_pRecord->header;
  header.dwJobNumber = dwJob;
  header.wJobState = wState;
  header.wKind = wKind;
  header.nStatusCode = nStatusCode;
  std::copy(std::begin(anValues), std::end(anValues), header.anValues);
  SetData(nullptr, 0);

  // A record that repeats the last one in job, state, kind, code and data length is not written.
  if (dwJob == m_dwLastJob && wState == m_wLastState && wKind == m_wLastKind && nStatusCode == m_nLastStatusCode &&
      header.wDataLength == m_dwLastDataLength)
    return false;
  // When only the state or data changed, the code and the non-zero values go out as
  // JOB_STATUS_UNCHANGED; zero values stay zero.
  if (nStatusCode == m_nLastStatusCode) {
    header.nStatusCode = JOB_STATUS_UNCHANGED;
    for (LONG& nValue : header.anValues)
      if (nValue != 0) nValue = JOB_STATUS_UNCHANGED;
  }
  // The memory is updated before the write, so after a failed write the same record is skipped
  // next time.
  m_dwLastJob = dwJob;
  m_wLastState = wState;
  m_wLastKind = wKind;
  m_nLastStatusCode = nStatusCode;
  m_dwLastDataLength = header.wDataLength;

  DWORD cbRecord = JOB_RECORD_HEADER_SIZE + header.wDataLength;
  if (WriteRecordFile(m_szFolder, reinterpret_cast<const BYTE*>(m_pRecord.get()), cbRecord) != ERROR_SUCCESS)
    return false;
  // Attached data goes out with one record only.
  if (m_bDataStored) {
    memset(m_pRecord->abData, 0, header.wDataLength);
    header.wDataLength = 0;
    m_bDataStored = false;
  }
  return true;
}

DWORD TJobComponent::WriteRecordFile(const char* pszFolder, const BYTE* pData, DWORD cbData) {
  if (!pszFolder || !*pszFolder) return ERROR_PATH_NOT_FOUND;
  char szFile[MAX_PATH];
  // GetTempFileNameA with 0 creates a new, empty, uniquely named file, which CREATE_ALWAYS then
  // opens and truncates.
  if (!GetTempFileNameA(pszFolder, "TEMP", 0, szFile)) return GetLastError();
  CFileHandle hFile =
      MakeFileHandle(CreateFileA(szFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
  DWORD dwError = ERROR_SUCCESS;
  DWORD cbWritten = 0;
  // A short write counts as ERROR_WRITE_FAULT.
  if (!hFile)
    dwError = GetLastError();
  else if (!WriteFile(hFile.get(), pData, cbData, &cbWritten, nullptr))
    dwError = GetLastError();
  else if (cbWritten != cbData)
    dwError = ERROR_WRITE_FAULT;
  if (dwError != ERROR_SUCCESS) {
    // The status application takes every file in the folder for a whole record.
    hFile.reset();
    DeleteFileA(szFile);
  }
  return dwError;
}
