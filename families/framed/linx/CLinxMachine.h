#pragma once
// The Linx status machine: the status query 0x14 always, the extra and enhanced status when the
// status words say there is more, and for the full status the firmware, the current message, the
// batch count and the recent consumables. The result becomes the status block as codes of the
// printer's own tables.

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// The states of a Linx poll.
#define LINX_STATES(STATE)                                                    \
  STATE(LINX_Exit, -1, void)                                                  \
  STATE(LINX_Init, 0, CStateFake<TLinxStatusResult>)                          \
  STATE(LINX_Error, 1, void)                                                  \
  STATE(LINX_StatusLinx, 2, CLinxCommandStatusLinx)                           \
  STATE(LINX_StatusExtra, 3, CLinxCommandStatusExtra)                         \
  STATE(LINX_StatusFirmware, 4, CLinxCommandStatusFirmware)                   \
  STATE(LINX_StatusCurrentJob, 5, CLinxCommandStatusCurrentJob)               \
  STATE(LINX_StatusBatchPrintCount, 6, CLinxCommandStatusBatchPrintCount)     \
  STATE(LINX_StatusRecentConsumables, 7, CLinxCommandStatusRecentConsumables) \
  STATE(LINX_StatusEnhanced, 8, CLinxCommandStatusEnhanced)

enum ELINX_CS : int { LINX_STATES(STATE_ENUMERATOR) };
// The state's name; "Unknown: " and the decimal value for any other value.
std::string ELINX_CSToText(ELINX_CS eState);

// Results of the status queries that lead on to the extra and the enhanced status.
constexpr DWORD LINX_MORE_STATUS = 3;    // StatusLinx: bit 31 of the status mask
constexpr DWORD LINX_MORE_ENHANCED = 4;  // StatusExtra: bit 31 of the extra status

// What the machine keeps for as long as the handler lives.
struct TLinxStatusResult {
  DWORD m_dwPrintState = 0;  // the print state byte of the last status reply
};

class CLinxMachine : public CStateMachine<ELINX_CS, TLinxStatusResult> {
public:
  CLinxMachine() : CStateMachine(LINX_Init, LINX_Exit, LINX_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ELINX_CS eState) override;
  TSender* CreateStateClassFromEnum(ELINX_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

private:
};
