/*
 * Registers with the base parser the driver's ESC "##" markers and three printer commands. Each
 * registration passes a function and a parameter; the printer commands pass their own id as the
 * parameter, which the printer handler's OnCallFunction switches on, and it leaves parameters up
 * to 4 to the core. GetCommandLength hands the marker lengths to the base's driver-marker reader.
 * GetDataLength ends the data of ESC "*WF" at its first CR.
 */
#include "TParseHandlerWeberBluhm.h"

#include "AsciiControl.h"

#include <cstring>

void TParseHandlerWeberBluhm::RegisterCommands() {
  // The driver's markers; the status request runs before the marker, so the core does nothing with it.
  AddCommand(1, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_DRIVER_RECORD, 1, "\x1b##\x01", 4, 1);
  AddCommand(2, 2, FLAG_CALL_AFTER | FLAG_SWALLOW, FUNCTION_DRIVER_RECORD, 2, "\x1b##\x03", 4, 1);
  AddCommand(3, 2, FLAG_CALL_BEFORE | FLAG_SWALLOW, FUNCTION_STATUS_MARKER, 3, "\x1b##\x04", 4, 1);
  AddCommand(4, 2, FLAG_SWALLOW, 0, 0, "\x1b##\x05", 4, 0);
  AddCommand(5, 1, FLAG_HOLD_LAST_BYTE, 0, 0, "\x1b##0", 4, 0);
  // The printer's commands go to the printer and are answered after they were sent.
  const BYTE abExecute[] = {ESC, 'E', 'X', '-', '-', '-', '-', ';', '\r'};
  const BYTE abEtx[] = {ETX};
  const BYTE abFormat[] = {ESC, '*', 'W', 'F'};
  // The id and the parameter are the same value, 501, 502 or 503, so the handler tells the
  // commands apart by the parameter alone.
  AddCommand(COMMAND_EXECUTE, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_PRINTER_COMMAND, COMMAND_EXECUTE, abExecute,
             sizeof(abExecute), 1);
  AddCommand(COMMAND_ETX, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_PRINTER_COMMAND, COMMAND_ETX, abEtx,
             sizeof(abEtx), 1);
  AddCommand(COMMAND_FORMAT, COMMAND_TYPE_WITH_DATA, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_PRINTER_COMMAND,
             COMMAND_FORMAT, abFormat, sizeof(abFormat), 1);
}

bool TParseHandlerWeberBluhm::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                               DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 6);
}

bool TParseHandlerWeberBluhm::GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) {
  dwLength = dwAvailable;
  // With no bytes it returns false with a length of 0.
  if (dwAvailable == 0) return false;
  const void* pCr = memchr(pData, '\r', dwAvailable);
  if (!pCr) return false;
  // The length includes the CR: data "ABC\r…" gives 4.
  dwLength = static_cast<DWORD>(static_cast<const BYTE*>(pCr) - pData) + 1;
  return true;
}
