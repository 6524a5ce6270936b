#pragma once
// The Weber Bluhm job stream: the driver's markers, and three printer commands the printer answers
// while the job is written: ESC "EX----;" CR, a lone ETX, and ESC "*WF" with its data up to CR.

#include "ParseHandler.h"

class TParseHandlerWeberBluhm : public TParseHandler {
public:
  // The function the printer's commands name; their parameter is the command's id.
  static constexpr DWORD FUNCTION_PRINTER_COMMAND = 1000;
  static constexpr DWORD COMMAND_EXECUTE = 501;
  static constexpr DWORD COMMAND_ETX = 502;
  static constexpr DWORD COMMAND_FORMAT = 503;

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  // The data of ESC "*WF" end with the first CR, which belongs to them; false while it has not come.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
