#pragma once
// The Diagraph OPC UA status machine: the printer's status on every poll, its printhead
// consumables for the status application, and its configuration (firmware) for the extended
// request. The block gets the family's own status numbers and eight cartridge levels.

#include "StateList.h"
#include "StateMachine.h"

class TLog;

// The machine's data: the log of the handler, for what the parsers leave out.
struct TDiagraphOPCUAStatusResult {
  TLog* pLog = nullptr;
};

// The states of a Diagraph OPC UA poll, with the sender of each.
#define DIAGRAPH_STATES(STATE)                                               \
  STATE(DIAGRAPH_Exit, -1, void)                                             \
  STATE(DIAGRAPH_Init, 0, CStateFake<TDiagraphOPCUAStatusResult>)            \
  STATE(DIAGRAPH_Error, 1, void)                                             \
  STATE(DIAGRAPH_Consumables, 2, CDiagraphOPCUACommandSenderConsumables)     \
  STATE(DIAGRAPH_Configuration, 3, CDiagraphOPCUACommandSenderConfiguration) \
  STATE(DIAGRAPH_Status, 4, CDiagraphOPCUACommandSenderStatus)

enum EDiagraphOPCUA_CS : int { DIAGRAPH_STATES(STATE_ENUMERATOR) };
std::string EDiagraphOPCUA_CSToString(EDiagraphOPCUA_CS eState);

// The status numbers of entries the status table does not know.
constexpr SHORT DIAGRAPH_UNKNOWN_ERROR_NUMBER = 50;
constexpr SHORT DIAGRAPH_UNKNOWN_WARNING_NUMBER = 51;

class CDiagraphOPCUAMachine : public CStateMachine<EDiagraphOPCUA_CS, TDiagraphOPCUAStatusResult> {
public:
  CDiagraphOPCUAMachine() : CStateMachine(DIAGRAPH_Init, DIAGRAPH_Exit, DIAGRAPH_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, EDiagraphOPCUA_CS, DWORD) override {}
  // Status numbers (a run of equal ones once, at most twelve), the status code by the operation
  // state, the selected job and the eight cartridge levels (10000 + percent, 10101 unknown).
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EDiagraphOPCUA_CS eState) override;
  TSender* CreateStateClassFromEnum(EDiagraphOPCUA_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};
