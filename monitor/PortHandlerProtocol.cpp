// The handler's side of the status application's private protocol.

#include "TPortHandlerClass.h"

namespace {

// Zeroes the returned byte count only when a pointer is given and sets ERROR_NOT_SUPPORTED. It
// returns 0, so each protocol call below fails in the same way.
DWORD NotSupported(LPDWORD pcbReturned = nullptr) {
  if (pcbReturned) *pcbReturned = 0;
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

}  // namespace

// OpenDoc and CloseDoc have no count to clear, so they use the default null pointer.
DWORD TPortHandlerClassCommon::OpenDoc(LPCWSTR) { return NotSupported(); }

DWORD TPortHandlerClassCommon::CloseDoc() { return NotSupported(); }

DWORD TPortHandlerClassCommon::PassThrough(LPCWSTR, LPBYTE, DWORD, LPDWORD pcbReturned, BOOL, BOOL, BOOL) {
  return NotSupported(pcbReturned);
}

DWORD TPortHandlerClassCommon::SendFile(LPCWSTR, LPBYTE, DWORD, LPDWORD pcbReturned, BOOL, BOOL, BOOL) {
  return NotSupported(pcbReturned);
}

DWORD TPortHandlerClassCommon::PassFileThrough(TSharedProgress*, LPCWSTR, LPBYTE, DWORD, LPDWORD pcbReturned, BOOL,
                                               BOOL, BOOL) {
  return NotSupported(pcbReturned);
}

DWORD TPortHandlerClassCommon::ReadData(LPBYTE, DWORD, LPDWORD pcbReturned) { return NotSupported(pcbReturned); }

DWORD TPortHandlerClassCommon::ReadDataEx(LPBYTE, DWORD, LPDWORD pcbReturned) { return NotSupported(pcbReturned); }

// Unlike its neighbours, this returns 0 without setting a last error and without touching any of
// its output pointers.
DWORD TPortHandlerClassCommon::PreGetPrinterData(LPCWSTR, LPBYTE, DWORD, LPDWORD, LPDWORD) { return 0; }

// The status and buffer arguments are ignored; only the returned count is cleared before the call
// fails.
DWORD TPortHandlerClassCommon::GetStatusJson(DWORD, TPrinterStatus*, DWORD, LPCWSTR, LPBYTE, DWORD,
                                             LPDWORD pcbReturned) {
  return NotSupported(pcbReturned);
}
