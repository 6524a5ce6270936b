/*
 * Compares status requests by the fields that define a query, and resets a request to an
 * unanswered, invalid state for a new mode and argument.
 */
#include "PrinterStatus.h"

// m_bAnswered, m_bQuick and m_dwClearCacheTimeout take no part, so two requests that differ only
// in these compare equal.
bool TStatusRequest::operator==(const TStatusRequest& other) const {
  return m_dwBiDirType == other.m_dwBiDirType && m_nMode == other.m_nMode && m_nModeArg == other.m_nModeArg &&
         m_bValid == other.m_bValid && m_strResponseType == other.m_strResponseType &&
         m_dwLanguage == other.m_dwLanguage && m_dwVersion == other.m_dwVersion;
}

void ParseGetJsonRequest(TStatusRequest& request, BYTE nMode, DWORD nModeArg, LPCWSTR) {
  request.m_bAnswered = 0;
  request.m_dwClearCacheTimeout = 0;
  request.m_bQuick = 0;
  request.m_nMode = nMode;
  request.m_nModeArg = nModeArg;
  request.m_bValid = 0;
}
