#pragma once
// The Mperia status machine: the installation's status on every poll; the status application's
// poll adds the ink level, the selected message, the two print counters and the firmware. During
// a job the installation status is asked alone, and the job's document is reopened after it.

#include "StateList.h"
#include "StateMachine.h"

#include <string>

class CSystem;

// The machine's data, which every sender of a poll sees: what the requests name and what one query
// leaves for a later one.
struct TMperiaStatusResult {
  CSystem* pSystem = nullptr;   // set by the handler before each poll
  std::wstring strPrinterName;  // set by the handler before each poll
  // The controller's installation (production line) every request names; looked up when empty.
  std::wstring strInstallationName;
  // Installation name, "\" and the selected message: written by the JobName query, sent by the
  // BatchPrintCount query of the same poll.
  std::wstring strJobPath;
};

// The states of an Mperia poll, with the sender of each.
#define MPERIA_STATES(STATE)                               \
  STATE(MPERIA_Exit, -1, void)                             \
  STATE(MPERIA_Init, 0, CStateFake<TMperiaStatusResult>)   \
  STATE(MPERIA_InstStatus, 1, CMperiaInstStatus)           \
  STATE(MPERIA_InkLevels, 2, CMperiaInkLevels)             \
  STATE(MPERIA_JobName, 3, CMperiaJobName)                 \
  STATE(MPERIA_TotalPrintCount, 4, CMperiaTotalPrintCount) \
  STATE(MPERIA_BatchPrintCount, 5, CMperiaBatchPrintCount) \
  STATE(MPERIA_FirmwareVersion, 6, CMperiaFirmware)        \
  STATE(MPERIA_Error, 7, void)

enum EMPERIA_CS : int { MPERIA_STATES(STATE_ENUMERATOR) };
std::string EMPERIA_CSToString(EMPERIA_CS eState);

class CMperiaMachine : public CStateMachine<EMPERIA_CS, TMperiaStatusResult> {
public:
  CMperiaMachine() : CStateMachine(MPERIA_Init, MPERIA_Exit, MPERIA_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  // After the installation status of a job-time poll, the handler reopens the job's document.
  void OnStateDone(TStatusRequest& request, TStatusQueryContext& context, EMPERIA_CS eState, DWORD dwResult) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EMPERIA_CS eState) override;
  TSender* CreateStateClassFromEnum(EMPERIA_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

  TMperiaStatusResult& Context() { return m_Data; }
};
