#pragma once
// The status machine of the Markem-Imaje ECBP coders: the active alerts and, for a full status,
// the current job, the batch print count and the ink and solvent cartridges.

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// The states of an ECBP poll, with the sender of each.
#define ECBP_STATES(STATE)                              \
  STATE(ECBP_CS_Init, 0, CStateFake<TECBPStatusResult>) \
  STATE(ECBP_CS_Exit, 1, void)                          \
  STATE(ECBP_CS_Error, 2, void)                         \
  STATE(ECBP_CS_Status, 3, CECBPStatus)                 \
  STATE(ECBP_CS_JobInfo, 4, CECBPJobInfo)               \
  STATE(ECBP_CS_BatchPrintCount, 5, CECBPPrintCount)    \
  STATE(ECBP_CS_InkInfo, 6, CECBPCartridgeInfo, 0)      \
  STATE(ECBP_CS_SolventInfo, 7, CECBPCartridgeInfo, 1)  \
  STATE(ECBP_CS_ENQ, 8, void)                           \
  STATE(ECBP_CS_ACK, 9, void)

enum EMarkemImaje_CS : int { ECBP_STATES(STATE_ENUMERATOR) };
// The state's name; "Unknown: " and the decimal value for any other value.
std::string EMarkemImaje_CSToText(EMarkemImaje_CS eState);

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TECBPStatusResult {};

class CECBPMachine : public CStateMachine<EMarkemImaje_CS, TECBPStatusResult> {
public:
  CECBPMachine() : CStateMachine(ECBP_CS_Init, ECBP_CS_Exit, ECBP_CS_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EMarkemImaje_CS eState) override;
  TSender* CreateStateClassFromEnum(EMarkemImaje_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};
