#pragma once
// The Anser job stream: the driver's markers and the printer's own frames, which the driver puts
// into the job ready-made. Each frame goes to the printer on its own, and the next one only after
// the printer's answer.

#include "ParseHandler.h"

class TParseHandlerAnser : public TParseHandler {
public:
  static constexpr DWORD COMMAND_FRAME = 1001;
  static constexpr DWORD FUNCTION_FRAME = 1005;

  void RegisterCommands() override;
  // A frame is 6 bytes and the count in its header; false until that much has arrived.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
