#pragma once
// The SLCS status machine: "^cp" for the status word, and for the full status "^PI2" for the
// firmware and "^PI3,0,1" for the total print length.

#include "StateList.h"
#include "StateMachine.h"

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TSLCSStatusResult {};

// The states of an SLCS poll, with the sender of each.
#define SLCS_STATES(STATE)                            \
  STATE(SLCS_Exit, -1, void)                          \
  STATE(SLCS_Init, 0, CStateFake<TSLCSStatusResult>)  \
  STATE(SLCS_Error, 1, void)                          \
  STATE(SLCS_Firmware, 2, CSLCSCommandSenderFirmware) \
  STATE(SLCS_TotalPrintLength, 3, CSLCSCommandSenderTotalPrintLength) \
  STATE(SLCS_Status, 4, CSLCSCommandSenderStatus)

enum ESLCS_CS : int { SLCS_STATES(STATE_ENUMERATOR) };
std::string ESLCS_CSToText(ESLCS_CS eState);

class CSLCSMachine : public CStateMachine<ESLCS_CS, TSLCSStatusResult> {
public:
  CSLCSMachine() : CStateMachine(SLCS_Init, SLCS_Exit, SLCS_Error) {}

  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ESLCS_CS eState) override;
  TSender* CreateStateClassFromEnum(ESLCS_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};
