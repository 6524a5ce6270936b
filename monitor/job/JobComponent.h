#pragma once
// Per-job status files: while the driver tracks jobs, each change of a job's state drops one small
// binary record into the folder the settings record names, for the status application to read and
// delete. The monitor only ever writes these files.

#include <windows.h>

#include <cstddef>
#include <memory>

constexpr WORD JOB_RECORD_HEADER_SIZE = 1144;
// Read-back data kept behind the header; longer data is cut to this size (the header's length
// field tells the reader how much there is).
constexpr DWORD JOB_RECORD_MAX_DATA = 2048;
// The status block's 12 native codes followed by its first 7 levels.
constexpr size_t JOB_STATUS_VALUE_COUNT = 19;
// Written for the status code and every non-zero value when the code did not change since the
// last record.
constexpr LONG JOB_STATUS_UNCHANGED = -11;
constexpr DWORD JOB_FOLDER_LENGTH = 260;

// Job states of a record, as the callers pass them.
enum EJobState : WORD {
  JOB_STARTED = 1,
  JOB_SENT = 2,
  JOB_SENT_IN_PART = 3,
  JOB_FAILED = 4,
  JOB_DOCUMENT_END = 9,  // the document ended (handlers with m_bEndDocumentRecord)
};

#pragma pack(push, 1)
// The record file's header, read by the status application: little-endian, narrow texts
// zero-terminated ANSI, wide texts zero-terminated UTF-16, every byte not named zero.
struct TJobStatusRecordHeader {
  WORD wHeaderSize;          // JOB_RECORD_HEADER_SIZE
  WORD wDataLength;          // read-back data behind the header, 0 when there is none
  char szSettingsText[64];   // the settings record's text at offset 8
  WORD wKind;                // 1 for the record of the settings record that starts a job, else 2
  WORD wReserved1;
  DWORD dwJobNumber;
  WORD wJobState;            // EJobState
  char szClientText[64];     // the settings record's text at offset 602, or empty
  char szClientMachine[32];  // the settings record's text at offset 642, or this computer's name
  BYTE abReserved2[2];
  LONG nStatusCode;          // the status block's code, or JOB_STATUS_UNCHANGED
  LONG anValues[JOB_STATUS_VALUE_COUNT];  // widened with sign, or JOB_STATUS_UNCHANGED
  BYTE abReserved3[116];     // with the values, 48 places that the reader checks for -11
  WCHAR wszPrinterName[256];
  BYTE abReserved4[260];
};

struct TJobStatusRecord {
  TJobStatusRecordHeader header;
  BYTE abData[JOB_RECORD_MAX_DATA];
};
#pragma pack(pop)

static_assert(sizeof(TJobStatusRecordHeader) == JOB_RECORD_HEADER_SIZE);
static_assert(offsetof(TJobStatusRecordHeader, wDataLength) == 2);
static_assert(offsetof(TJobStatusRecordHeader, szSettingsText) == 4);
static_assert(offsetof(TJobStatusRecordHeader, wKind) == 68);
static_assert(offsetof(TJobStatusRecordHeader, dwJobNumber) == 72);
static_assert(offsetof(TJobStatusRecordHeader, wJobState) == 76);
static_assert(offsetof(TJobStatusRecordHeader, szClientText) == 78);
static_assert(offsetof(TJobStatusRecordHeader, szClientMachine) == 142);
static_assert(offsetof(TJobStatusRecordHeader, nStatusCode) == 176);
static_assert(offsetof(TJobStatusRecordHeader, anValues) == 180);
static_assert(offsetof(TJobStatusRecordHeader, abReserved3) == 256);
static_assert(offsetof(TJobStatusRecordHeader, wszPrinterName) == 372);
static_assert(offsetof(TJobStatusRecordHeader, abReserved4) == 884);
static_assert(offsetof(TJobStatusRecord, abData) == JOB_RECORD_HEADER_SIZE);

class TJobComponent {
public:
  TJobComponent();
  // Slot 0: puts read-back data behind the header for the next record and answers the length now
  // held; null data keeps what is held. Either way the data is cleared once a record is written.
  virtual DWORD SetData(const BYTE* pData, DWORD cbData);
  // Slot 1.
  virtual ~TJobComponent();
  TJobComponent(const TJobComponent&) = delete;
  TJobComponent& operator=(const TJobComponent&) = delete;

  // Starts a job's records from the settings record, given from its job-tracking version on with
  // its length; a field the length does not cover reads as empty. True when the folder exists.
  bool Init(const BYTE* pSettings, DWORD cbSettings, LPCWSTR pPrinterName);
  // Writes a record when something changed since the last one; true when a file was written.
  bool StoreJobStatus(DWORD dwJob, WORD wState, WORD wKind, LONG nStatusCode,
                      const SHORT (&anValues)[JOB_STATUS_VALUE_COUNT]);
  // Writes the bytes to a new "TEMP" temporary file in the folder: 0 or the Windows error
  // (ERROR_PATH_NOT_FOUND for an empty folder).
  static DWORD WriteRecordFile(const char* pszFolder, const BYTE* pData, DWORD cbData);

  bool IsActive() const { return m_bActive != 0; }
  const char* GetFolder() const { return m_szFolder; }
  const char* GetJobName() const { return m_szJobName; }

private:
  bool ReplaceFolderStart(WORD wFolderOffset);

  DWORD m_bActive = 0;
  char m_szFolder[JOB_FOLDER_LENGTH] = {};
  char m_szJobName[JOB_FOLDER_LENGTH] = {};
  std::unique_ptr<TJobStatusRecord> m_pRecord;
  WORD m_wLastKind = 0xFFFF;
  DWORD m_dwLastJob = 0xFFFFFFFF;
  WORD m_wLastState = 0xFFFF;
  LONG m_nLastStatusCode = -6;
  DWORD m_dwLastDataLength = 0;
  bool m_bDataStored = false;
};
