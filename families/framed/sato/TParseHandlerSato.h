#pragma once
// The Sato job stream. The hook parse handler of every Sato handler finds the driver's markers and
// the Sato handshake commands; by language, a second parse handler knows the printer's ESC commands
// and their lengths, so that each passes on whole with its data and the bytes inside it are never
// taken for markers.

#include "ParseHandler.h"

// Functions the Sato entries name, carried out by the handler.
constexpr DWORD SATO_FUNCTION_WAIT_FOR_ACK = 1000;       // ESC "Z" of the SATMBI printers
constexpr DWORD SATO_FUNCTION_MD_HANDSHAKE = 1002;       // ESC "##" 11
constexpr DWORD SATO_FUNCTION_SZ_HANDSHAKE = 1003;       // ESC "##" 12
constexpr DWORD SATO_FUNCTION_WAIT_FOR_ACK_COM = 1005;   // ESC "Z" on a COM port

// The driver markers, ESC "Z" and its ETX form, the clear sequence and the two handshakes.
class TParseHandlerSatoHook : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};

// The printer's ESC commands. Commands of type 3 run to the next ESC; the others have lengths of
// their own, most read from number fields in the command.
class TParseHandlerSato : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};

// The SATMBI printers' stream: the driver markers and ESC "Z" (which waits for the printer's ACK)
// come first, then the TParseHandlerSato commands.
class TParseHandlerSatoMBI : public TParseHandlerSato {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
