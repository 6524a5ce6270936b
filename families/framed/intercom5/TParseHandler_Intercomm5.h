#pragma once
// The Intercom5 job stream: besides the driver's markers, the driver puts the printer's own job
// messages (message type 7) and the print group state query into the print data. They go to the
// printer like the data around them; afterwards the handler reads the printer's reply to each.

#include "ParseHandler.h"

class TParseHandler_Intercomm5 : public TParseHandler {
public:
  // Command ids of the printer messages; each is its function parameter as well.
  static constexpr DWORD COMMAND_MESSAGE_1009 = 801;
  static constexpr DWORD COMMAND_MESSAGE_1017 = 802;
  static constexpr DWORD COMMAND_MESSAGE_1023 = 1000;
  static constexpr DWORD COMMAND_MESSAGE_1100 = 1001;
  static constexpr DWORD COMMAND_MESSAGE_1101 = 1002;
  static constexpr DWORD COMMAND_PRINT_GROUP_STATE = 1003;
  // The embedded-command function every one of them names.
  static constexpr DWORD FUNCTION_INTERCOM5 = 1000;

  void RegisterCommands() override;
  // A message's length follows from its blocks (a big-endian 32-bit length and that many bytes);
  // false while a length field, or for message 1023 the whole message, has not arrived yet.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
