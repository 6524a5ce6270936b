#include "PrinterStatus.h"

#include "JSONDocument.h"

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
