#pragma once
// The Koenig & Bauer status machine: the status flags on every poll, and for the full status the
// print server's version and the label counters. The block leads with the printer's most severe
// message.

#include "StateList.h"
#include "StateMachine.h"

#include <unordered_map>

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TKoenigBauerStatusResult {};

// The states of a Koenig & Bauer poll, with the sender of each.
#define KBA_STATES(STATE)                                  \
  STATE(KBA_Exit, -1, void)                                \
  STATE(KBA_Init, 0, CStateFake<TKoenigBauerStatusResult>) \
  STATE(KBA_Error, 1, void)                                \
  STATE(KBA_Status, 2, CKBAStatus)                         \
  STATE(KBA_Firmware, 3, CKBAFirmware)                     \
  STATE(KBA_Counters, 4, CKBACounters)

enum EKBA_CS : int { KBA_STATES(STATE_ENUMERATOR) };
std::string EKBA_CSToString(EKBA_CS eState);

// The printer's message numbers (0 to 18) ranked from 1 (least) to 4 (most severe).
extern const std::unordered_map<DWORD, int> g_mapKBAMessageSeverity;

class CKoenigBauerMachine : public CStateMachine<EKBA_CS, TKoenigBauerStatusResult> {
public:
  CKoenigBauerMachine() : CStateMachine(KBA_Init, KBA_Exit, KBA_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, EKBA_CS, DWORD) override {}
  // The most severe message (the first of equal severity) becomes the status code and the first
  // printer number; the entries then set the operation state.
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EKBA_CS eState) override;
  TSender* CreateStateClassFromEnum(EKBA_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};
