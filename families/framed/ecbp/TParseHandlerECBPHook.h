#pragma once
// The ECBP job stream: the driver's markers and the coder's command frames, which the driver puts
// into the job ready-made. Each frame is recognised by its command byte and measured by its
// length field, and the handler delivers it with the coder's handshake.

#include "ParseHandler.h"

class TECBPPrinterHandlerClass;

class TParseHandlerECBPHook : public TParseHandler {
public:
  static constexpr DWORD FIRST_FRAME_COMMAND = 2001;
  static constexpr DWORD LAST_FRAME_COMMAND = 2017;  // the last one with a length field
  static constexpr DWORD COMMAND_DIRECT_DOWNLOAD = 2007;

  explicit TParseHandlerECBPHook(TECBPPrinterHandlerClass* pHandler) : m_pHandler(pHandler) {}

  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  bool GetDataLength(const BYTE*, DWORD, DWORD, DWORD&) override { return true; }

private:
  TECBPPrinterHandlerClass* m_pHandler;
};
