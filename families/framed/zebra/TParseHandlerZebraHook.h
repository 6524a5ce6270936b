#pragma once
// The Zebra job stream: the driver's in-band markers and two printer commands the monitor must act
// on. "~JA" (cancel all) is passed on and then waits the driver's settings delay once; "! PROGRAM"
// starts a program download that runs to the end of the block, after which the printer must not be
// asked for status.

#include "ParseHandler.h"

class TParseHandlerZebraHook : public TParseHandler {
public:
  // Command ids of the two printer commands; the driver markers keep their ids 1 to 5.
  static constexpr DWORD COMMAND_CANCEL_ALL = 59;
  static constexpr DWORD COMMAND_PROGRAM = 7;

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
