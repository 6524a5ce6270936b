#pragma once
// The Sato status machine. A Sato printer reports its state in one of two protocols: Status4, asked
// with a lone ENQ, and Status5, asked with an ENQ framed by STX and ETX. The SAUTO language works
// with either and remembers, per printer and port, which one the printer answered (in the registry
// and in the machine's context); every other Sato language asks Status4 only. A "status3" request
// also reads the configuration: all parameters, or else the firmware in one of two forms.

#include "StateList.h"
#include "StateMachine.h"

#include <initializer_list>
#include <string>
#include <utility>

class CSystem;

// The states of a Sato poll.
#define SBPL_STATES(STATE)                                  \
  STATE(SBPL_Exit, -1, void)                                \
  STATE(SBPL_Init, 0, CSatoInit)                            \
  STATE(SBPL_Error, 1, void)                                \
  STATE(SBPL_AllParamsPC, 2, CSatoCommandSenderAllParamsPC) \
  STATE(SBPL_FirmwareSB, 3, CSatoCommandSenderFirmwareSB)   \
  STATE(SBPL_FirmwareSY, 4, CSatoCommandSenderFirmwareSY)   \
  STATE(SBPL_Automatic, 5, CSatoCommandSenderStatusDetect)  \
  STATE(SBPL_Status4, 6, CSatoCommandSenderStatus4)         \
  STATE(SBPL_Status5, 7, CSatoCommandSenderStatus5)

enum ESBPL_CS : int { SBPL_STATES(STATE_ENUMERATOR) };
// The state's name; "Unknown: " and the decimal value for any other value.
std::string ESBPL_CSToString(ESBPL_CS eState);

// The remembered status protocol.
enum ESatoStatusProtocol : DWORD {
  SATO_PROTOCOL_UNKNOWN = 0,  // detect it
  SATO_PROTOCOL_STATUS4 = 1,
  SATO_PROTOCOL_STATUS5 = 2,
};

// Results of the Init state: which status query comes first.
enum ESatoInitResult : DWORD {
  SATO_INIT_STATUS4 = 5,
  SATO_INIT_STATUS5 = 6,
  SATO_INIT_DETECT = 7,
};

// What the machine keeps between steps and hands to every sender. The handler sets the three
// pointers before every query; they are not owned.
struct TSatoStateContext {
  DWORD m_dwStatusProtocol = SATO_PROTOCOL_UNKNOWN;
  CSystem* m_pSystem = nullptr;
  const wchar_t* m_pszPrinterName = nullptr;
  const wchar_t* m_pszPortName = nullptr;
};
// The engine's machine data is the context itself.
using TSatoStatusResult = TSatoStateContext;

// The remembered protocol in the registry: HKEY_CURRENT_USER "Software\Dastrel\VornDrivers\BiDir\"
// and the printer name, a REG_DWORD named by the port. Reads the value's first 32-bit word into
// dwProtocol; false (dwProtocol unchanged) when the key or the value cannot be read.
bool ReadSatoBiDirProtocol(CSystem& system, const wchar_t* pszPrinterName, const wchar_t* pszPortName,
                           DWORD& dwProtocol);
// Writes the protocol; failures are ignored, as the value only saves a detection.
void WriteSatoBiDirProtocol(CSystem& system, const wchar_t* pszPrinterName, const wchar_t* pszPortName,
                            DWORD dwProtocol);

class CSatoMachine : public CStateMachine<ESBPL_CS, TSatoStatusResult> {
public:
  CSatoMachine() : CStateMachine(SBPL_Init, SBPL_Exit, SBPL_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  // A failed Status4 or Status5 query forgets the protocol before the detection runs.
  void OnStateDone(TStatusRequest& request, TStatusQueryContext& context, ESBPL_CS eState, DWORD dwResult) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ESBPL_CS eState) override;
  TSender* CreateStateClassFromEnum(ESBPL_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

  TSatoStateContext& Context() { return m_Data; }

private:
  // The state the engine moves to from eState on dwResult.
  ESBPL_CS NextState(ESBPL_CS eState, DWORD dwResult) const;
};
