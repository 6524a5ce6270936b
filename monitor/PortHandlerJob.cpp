// A print job through the handler: start, job data, end.

#include "TPortHandlerClass.h"

// These job entry points refuse every call: they set ERROR_NOT_SUPPORTED and report failure.
BOOL TPortHandlerClassCommon::StartDocument(LPWSTR, DWORD, DWORD, LPBYTE) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL TPortHandlerClassCommon::EndDocument() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// The taken count is zeroed first, so the caller sees that nothing was consumed.
BOOL TPortHandlerClassCommon::WriteToPort(LPBYTE, DWORD, LPDWORD pcbTaken) {
  *pcbTaken = 0;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

bool TPortHandlerClassCommon::SendToPrinter(LPBYTE, DWORD, DWORD* pcbWritten, DWORD, DWORD, TSharedProgress*) {
  *pcbWritten = 0;
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}
