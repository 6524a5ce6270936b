#pragma once
// The DCP status machine. The XML envelope dialect (ids 21 and 92) asks for the active events, the
// PackML state, the selected job and the supplies, and for the full status the firmware and the
// counts; the laser dialect (id 91) asks for faults and warnings, its state and the selected job,
// and for the full status the firmware and the two counts.

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TDCPStatusResult {};

// The states of a DCP poll, with the sender of each. The value is also the expected state the
// sender gives the reply reader; XML_Response and JSON_Response are the job-stream commands'.
#define DCP_STATES(STATE)                                                \
  STATE(DCP_Exit, -1, void)                                              \
  STATE(DCP_Init, 0, CStateFake<TDCPStatusResult>)                       \
  STATE(DCP_Error, 1, void)                                              \
  STATE(DCP_XML_Status, 2, CDCPCommandSenderStatus)                      \
  STATE(DCP_XML_Firmware, 3, CDCPCommandSenderFirmware)                  \
  STATE(DCP_XML_Supplies, 4, CDCPCommandSenderSupplies)                  \
  STATE(DCP_XML_SelectedJob, 5, CDCPCommandSenderSelectedJob)            \
  STATE(DCP_XML_PrintCounts, 6, CDCPCommandSenderPrintCounts)            \
  STATE(DCP_XML_State, 7, CDCPCommandSenderState)                        \
  STATE(DCP_XML_Response, 8, void)                                       \
  STATE(DCP_JSON_Status, 9, CDCPCommandSenderStatusLaser)                \
  STATE(DCP_JSON_Firmware, 10, CDCPCommandSenderFirmwareLaser)           \
  STATE(DCP_JSON_SelectedJob, 11, CDCPCommandSenderSelectedJobLaser)     \
  STATE(DCP_JSON_BatchPrintCount, 12, CDCPCommandSenderBatchPrintCountLaser) \
  STATE(DCP_JSON_TotalPrintCount, 13, CDCPCommandSenderTotalPrintCountLaser) \
  STATE(DCP_JSON_State, 14, CDCPCommandSenderStateLaser)                 \
  STATE(DCP_JSON_Response, 15, void)

enum EDCP_CS : int { DCP_STATES(STATE_ENUMERATOR) };
std::string EDCP_CSToString(EDCP_CS eState);

class CDCPMachine : public CStateMachine<EDCP_CS, TDCPStatusResult> {
public:
  CDCPMachine() : CStateMachine(DCP_Init, DCP_Exit, DCP_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, EDCP_CS, DWORD) override {}
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EDCP_CS eState) override;
  TSender* CreateStateClassFromEnum(EDCP_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};

// A new communicator whose reader is the DCP reader; the job-stream commands have one of their own.
CPortCommunicator* CreateDCPCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler);
