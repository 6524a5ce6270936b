#pragma once
// The Domino A-series job stream: the driver's markers, the store command "!COMMAND!" (a 4-byte
// big-endian data length and the data), the recall command 06 01 02 36 and the recall data
// ESC "##" "0" (a 16-bit little-endian length and the data). All of them but the driver's markers
// reach the printer handler as job data.

#include "ParseHandler.h"

class TParseHandler_DominoA : public TParseHandler {
public:
  static constexpr DWORD COMMAND_STORE = 400;
  static constexpr DWORD COMMAND_RECALL = 401;
  static constexpr DWORD COMMAND_RECALL_DATA = 5;
  static constexpr DWORD FUNCTION_DOMINOA = 1000;
  // The recall command's fixed length.
  static constexpr DWORD RECALL_COMMAND_LENGTH = 35;

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
