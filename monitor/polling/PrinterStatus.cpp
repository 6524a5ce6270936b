/*
 * Fills a status request from a query's text, compares requests for a shared cached answer, and
 * moves the status code to the front of the block's code list. ParseGetJsonRequest resets the
 * per-query fields and marks the request valid only when the text is a JSON request.
 */
#include "PrinterStatus.h"

#include "JSONDocument.h"

#include <cstring>

bool TStatusRequest::operator==(const TStatusRequest& other) const {
  return m_dwBiDirType == other.m_dwBiDirType && m_nMode == other.m_nMode && m_nModeArg == other.m_nModeArg &&
         m_bValid == other.m_bValid && m_strResponseType == other.m_strResponseType &&
         m_dwLanguage == other.m_dwLanguage && m_dwVersion == other.m_dwVersion;
}

void ParseGetJsonRequest(TStatusRequest& request, BYTE nMode, DWORD nModeArg, LPCWSTR pText) {
  request.m_bAnswered = 0;
  request.m_dwClearCacheTimeout = 0;
  request.m_bQuick = 0;
  request.m_nMode = nMode;
  request.m_nModeArg = nModeArg;
  request.m_bValid = 0;
  if (!IsGetJSONRequest(pText)) return;
  // Read into a fresh document: what the request leaves out is 0 or empty, not a former value.
  CJSONDocument reader;
  reader.ReadRequest(pText);
  request.m_dwVersion = reader.GetVersion();
  request.m_strResponseType = reader.GetResponseType();
  request.m_dwLanguage = reader.GetLanguage();
  request.m_dwClearCacheTimeout = reader.GetClearCacheTimeout();
  request.m_bValid = 1;
}

void PutStatusCodeFirst(TPrinterStatus& status) {
  static_assert(offsetof(TPrinterStatus, awLevels) ==
                offsetof(TPrinterStatus, anNativeCodes) + sizeof(status.anNativeCodes));
  // Byte access, because the walk runs past anNativeCodes into the adjacent level words that the
  // assertion pins.
  BYTE* pPlaces = reinterpret_cast<BYTE*>(status.anNativeCodes);
  auto Get = [&](size_t i) {
    SHORT nValue;
    memcpy(&nValue, pPlaces + 2 * i, 2);
    return nValue;
  };
  auto Set = [&](size_t i, SHORT nValue) { memcpy(pPlaces + 2 * i, &nValue, 2); };
  const SHORT nCode = static_cast<SHORT>(status.nStatusCode);
  if (status.nStatusCode <= 0 || Get(0) == nCode) return;
  if (Get(0) > 0) {
    // E.g. codes 7,0 and status code 5: place 1 is free, so 7 moves there and 5 goes first; with
    // no free place, 7 is lost.
    for (size_t i = 1; i < PRINTER_STATUS_NATIVE_CODES + PRINTER_STATUS_LEVELS; ++i) {
      if (Get(i) == 0 || Get(i) == nCode) {
        Set(i, Get(0));
        break;
      }
    }
  }
  Set(0, nCode);
}
