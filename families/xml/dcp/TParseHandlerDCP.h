#pragma once
// The DCP job stream: the driver's markers, the closing tag of an XML envelope command (after which
// the printer's CmdOK or CmdFailed is read) and whole JSON-RPC commands of the laser dialect, which
// reach the handler's SendToPrinter one command at a time.

#include "ParseHandler.h"

class TParseHandlerDCP : public TParseHandler {
public:
  static constexpr DWORD COMMAND_ENVELOPE_END = 1000;
  static constexpr DWORD COMMAND_JSON = 1001;
  // The function the core hands to OnCallFunction after an envelope's closing tag.
  static constexpr DWORD FUNCTION_XML_REPLY = 1000;
  // The function of a JSON command, which the handler sequences in SendToPrinter instead.
  static constexpr DWORD FUNCTION_JSON_COMMAND = 1005;

  void RegisterCommands() override;
  // A JSON command ends at the first "]}" (the end of its "params" array).
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
