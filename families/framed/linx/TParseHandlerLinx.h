#pragma once
// The Linx job stream: the driver's markers and the Linx command frames the driver puts into the
// print data (delete, download and select a message, start and stop printing, printer settings).
// Each frame goes to the printer unchanged; the handler then reads the printer's reply to it.

#include "ParseHandler.h"

// A Linx command of the job stream: its id (also its function parameter), its command byte and
// its name in the job's error texts (null for the commands without one).
struct TLinxJobCommand {
  DWORD dwId;
  BYTE byCommand;
  const wchar_t* pszName;
};

class TParseHandlerLinx : public TParseHandler {
public:
  static constexpr DWORD COMMAND_DELETE_MESSAGE = 601;
  static constexpr DWORD COMMAND_SET_INTER_PRINT_DELAY = 617;  // runs on to ESC ETX and its checksum
  static constexpr DWORD FIRST_COMMAND = 601;
  static constexpr DWORD LAST_COMMAND = 621;
  // The embedded-command function every Linx command names.
  static constexpr DWORD FUNCTION_LINX = 1000;

  // The command of an id; null for any other id.
  static const TLinxJobCommand* FindLinxCommand(DWORD dwId);

  void RegisterCommands() override;
  // Markers: the driver-marker rule. Commands: the length of the command's layout, plus one for
  // every ESC doubled inside it; false while the bytes that tell the length have not arrived.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  // "Set Inter Print Delay": up to its ESC ETX and the checksum behind it; false until they are
  // there, with the length of the bytes that surely belong to the command.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
