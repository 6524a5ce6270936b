#pragma once
// The Epson job stream: the driver's in-band markers and "~JA" (cancel all), which is passed on to
// the printer and then waits the driver's settings delay once, so the printer can empty its
// buffers before new data arrives.

#include "ParseHandler.h"

class TParseHandlerEpson : public TParseHandler {
public:
  // The command id of "~JA"; the driver markers keep their ids 1 to 4.
  static constexpr DWORD COMMAND_CANCEL_ALL = 59;

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
