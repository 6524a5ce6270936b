#pragma once
// The REA JET machine: status polls whose chain is built anew for every step, and job chains for
// the socket commands of the job stream, built once per command and followed through the results
// 8 (the awaited reply or event came) and 9 (it did not) as well as 2 and 0.

#include "StateList.h"
#include "StateMachine.h"
#include "TReaJetStatusResult.h"

// The states, with the sender of each.
#define REAJET_STATES(STATE)                                                 \
  STATE(REAJET_Init, 0, CStateFake<TReaJetStatusResult>)                     \
  STATE(REAJET_Exit, 1, void)                                                \
  STATE(REAJET_Error, 2, void)                                               \
  STATE(REAJET_Status, 3, CReaJetCommandSenderStatus)                        \
  STATE(REAJET_DeviceInfo, 4, CReaJetCommandSenderGetDeviceInfo)             \
  STATE(REAJET_ProductionData, 5, CReaJetCommandSenderGetProductionData)     \
  STATE(REAJET_CartridgeData, 6, CReaJetCommandSenderGetCartridgesData)      \
  STATE(REAJET_APIRead_Status, 7, CReaJetStreamAPIRead)                      \
  STATE(REAJET_APIInit_Status, 8, CReaJetStreamAPIInit)                      \
  STATE(REAJET_APIVersion_Status, 9, CReaJetStreamAPIVersion)                \
  STATE(REAJET_APIRead, 10, CReaJetStreamAPIRead)                            \
  STATE(REAJET_APIInit, 11, CReaJetStreamAPIInit)                            \
  STATE(REAJET_APIVersion, 12, CReaJetStreamAPIVersion)                      \
  STATE(REAJET_IsJobSet, 13, CReaJetStreamSubscribeJobSet)                   \
  STATE(REAJET_IsJobStarted, 14, CReaJetStreamSubscribeJobStarted)           \
  STATE(REAJET_CmdStopJob, 15, CReaJetStreamStopJob)                         \
  STATE(REAJET_IsJobStopped, 16, CReaJetStreamSubscribeJobStopped)           \
  STATE(REAJET_CmdStopJobRetry, 17, CReaJetStreamStopJob)                    \
  STATE(REAJET_CmdSetJob, 18, CReaJetStreamSetJob)                           \
  STATE(REAJET_CmdStartJob, 19, CReaJetStreamStartJob)                       \
  STATE(REAJET_IsNewJobStarted, 20, CReaJetStreamSubscribeJobStarted)        \
  STATE(REAJET_CmdStartJobRetry, 21, CReaJetStreamStartJob)                  \
  STATE(REAJET_SocketReaJetXml, 22, CReaJetStreamSendCommandSelectReaJetXml)

enum EREAJET_CS : int { REAJET_STATES(STATE_ENUMERATOR) };
std::string ReaJetStateName(int nState);

// The id whose full poll also reads the ink cartridges.
constexpr DWORD REAJET_BIDI_HR = 82;

class CReaJetMachine : public CStateMachine<EREAJET_CS, TReaJetStatusResult> {
public:
  CReaJetMachine() : CStateMachine(REAJET_Init, REAJET_Exit, REAJET_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, EREAJET_CS, DWORD) override {}
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EREAJET_CS eState) override;
  TSender* CreateStateClassFromEnum(EREAJET_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
  // Stream mode: the handler's status check type 6.
  bool IsStreamMode() override;

  // A chain entry of its own: result 8 goes to eOnFound, 9 to eOnNotFound, 0 to Error.
  void AddStateTransitions(EREAJET_CS eState, EREAJET_CS eOnFound, EREAJET_CS eOnNotFound);
};
