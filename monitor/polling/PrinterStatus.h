#pragma once
// The status block shared with the status application, the request that says what a status
// query is for, and the record a family's status step fills.

#include <windows.h>

#include <cstddef>
#include <string>

// Printer status codes of the monitor's own, in the block's status code.
constexpr LONG STATUS_CODE_NONE_YET = -6;            // nothing asked since the port was opened
constexpr LONG STATUS_CODE_NOT_BIDIRECTIONAL = -10;  // the port cannot answer
constexpr LONG STATUS_CODE_NO_ANSWER = -1;           // the query did not reach the printer
constexpr LONG STATUS_CODE_IN_PROGRESS = -9;         // status detection in progress: the reply is awaited

constexpr DWORD PRINTER_STATUS_NATIVE_CODES = 12;
constexpr DWORD PRINTER_STATUS_LEVELS = 8;

#pragma pack(push, 1)
// The binary status block, version 5. Older versions are its first cbSize bytes. The status
// application reads it byte by byte, so the layout never changes.
struct TPrinterStatus {
  DWORD cbSize;
  char szJobName[32];
  LONG nStatusCode;
  DWORD dwJobCounter;
  DWORD dwReserved1;
  SHORT anNativeCodes[PRINTER_STATUS_NATIVE_CODES];
  WORD awLevels[PRINTER_STATUS_LEVELS];
  char szPrinterName[32];
  DWORD dwReserved2;
  DWORD dwApplicationWord;  // the status application's own word in shared memory
  BYTE abReserved3[134];
  wchar_t wszPrinterName[256];
  BYTE abReserved4[64];
};
#pragma pack(pop)

// The sizes of the block's versions 1 to 5.
constexpr DWORD PRINTER_STATUS_SIZES[] = {48, 88, 124, 292, 838};
constexpr DWORD PRINTER_STATUS_SIZE = 838;

static_assert(sizeof(TPrinterStatus) == PRINTER_STATUS_SIZE);
static_assert(offsetof(TPrinterStatus, szJobName) == 4);
static_assert(offsetof(TPrinterStatus, nStatusCode) == 36);
static_assert(offsetof(TPrinterStatus, dwJobCounter) == 40);
static_assert(offsetof(TPrinterStatus, anNativeCodes) == 48);
static_assert(offsetof(TPrinterStatus, awLevels) == 72);
static_assert(offsetof(TPrinterStatus, szPrinterName) == 88);
static_assert(offsetof(TPrinterStatus, dwApplicationWord) == 124);
static_assert(offsetof(TPrinterStatus, wszPrinterName) == 262);
static_assert(offsetof(TPrinterStatus, abReserved4) == 774);

// What one status query is for.
struct TStatusRequest {
  DWORD m_dwVersion = 0;
  std::wstring m_strResponseType;  // "status3" asks the families for their extended queries
  DWORD m_dwLanguage = 0;
  DWORD m_dwClearCacheTimeout = 0;  // ms
  BYTE m_bValid = 0;                // the request text was a JSON request that parsed
  BYTE m_bAnswered = 0;
  DWORD m_dwBiDirType = 0;
  BYTE m_nMode = 0;      // the status-update mode (EStatusUpdateMode); 0 for protocol queries
  DWORD m_nModeArg = 0;  // the block version of a protocol query
  BYTE m_bQuick = 0;     // the main status only, no consumable or firmware queries

  // Equal requests share a cached answer; the cache time-out and the quick flag do not count.
  bool operator==(const TStatusRequest& other) const;
};

// The block as the status application reads it: a status code above 0 goes in front of the
// printer's own codes; a code it pushes aside moves to the first place of the 19 behind it that is
// free or holds the status code. The code list runs on into the level words: 20 places of 16 bits.
void PutStatusCodeFirst(TPrinterStatus& status);

// Fills a request for a query in the given mode from the value name of a private-protocol call
// (or none).
void ParseGetJsonRequest(TStatusRequest& request, BYTE nMode, DWORD nModeArg, LPCWSTR pText);

class TStatusResult;

// What a family's status step receives.
struct TStatusQueryContext {
  DWORD dwReserved = 0;
  DWORD* m_pStatusWord = nullptr;  // the handler's activity word, or the caller's status-code word
  TPrinterStatus* m_pStatus = nullptr;
  DWORD* m_pCallResult = nullptr;
  DWORD* m_pCheckResult = nullptr;  // the status-check result of UpdateAndPublishStatus
  TStatusResult* m_pResult = nullptr;
};
