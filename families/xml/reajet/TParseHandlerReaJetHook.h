#pragma once
// The REA JET job stream: the driver's markers (the status marker calls the handler, which reads
// the device status record), the socket commands "Socket(" ESC ",NAME)payload" ESC that carry REA-PI
// commands, and three file commands that pass to the printer unchanged.

#include "ParseHandler.h"

#include <string>

// Handler codes of the family's commands.
constexpr DWORD REAJET_FUNCTION_STATUS_RECORD = 1006;
constexpr DWORD REAJET_FUNCTION_SOCKET_FIRST = 1007;  // GETDEVICEINFO; 1007 to 1013 by job command
constexpr DWORD REAJET_FUNCTION_SOCKET_LAST = 1013;
constexpr DWORD REAJET_FUNCTION_FILE = 1014;

class TParseHandlerReaJetHook : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;

  // The bytes of the last socket command measured, "Socket(" through its closing ESC; "<NULL>"
  // before the first.
  const std::string& CommandText() const { return m_strCommandText; }

private:
  std::string m_strCommandText = "<NULL>";
};
