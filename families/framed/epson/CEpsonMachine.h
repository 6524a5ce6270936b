#pragma once
// The Epson status machine: which "~H(" queries a colour ink-jet label printer is asked for a plain,
// a quick and a "status3" request, and how the codes it answers become the status block.

#include "StateList.h"
#include "StateMachine.h"

#include <initializer_list>
#include <string>

// The states of an Epson poll. There is no state 6.
#define EPSON_STATES(STATE)                                                                        \
  STATE(EPSON_Exit, -1, void)                                                                      \
  STATE(EPSON_Init, 0, CStateFake<TEpsonStatusResult>)                                             \
  STATE(EPSON_Error, 1, void)                                                                      \
  STATE(EPSON_StatusError, 2, CEpsonCommandSenderStatusError)                                      \
  STATE(EPSON_StatusOperation, 3, CEpsonCommandSenderOperationMode)                                \
  STATE(EPSON_StatusFlagBufferFull, 4, CEpsonCommandSenderBufferFullHSPB_F)                        \
  STATE(EPSON_Firmware, 5, CEpsonCommandSenderFirmware)                                            \
  STATE(EPSON_TotalPrintCount, 7, CEpsonCommandSenderTotalPrintCount)                              \
  STATE(EPSON_TotalPrintLength, 8, CEpsonCommandSenderTotalPrintLength)                            \
  STATE(EPSON_CartridgeInkLevelKCMY_IQ, 9, CEpsonCommandSenderInkLevelKCMY_IQ)                     \
  STATE(EPSON_CartridgeInkLevelExpiryKCMY_IC, 10, CEpsonCommandSenderInkLevelExpiryKCMY_IC)        \
  STATE(EPSON_CartridgeCleaningLevelMN, 11, CEpsonCommandSenderCleaningCartridgeLevel)             \
  STATE(EPSON_StatusColorSemaphoreInk_QIQ, 12, CEpsonCommandSenderColorSemaphoreInk_QIQ)           \
  STATE(EPSON_StatusColorSemaphoreCleaning_QMN, 13, CEpsonCommandSenderColorSemaphoreCleaning_QMN) \
  STATE(EPSON_StatusWarning, 14, CEpsonCommandSenderStatusWarning)                                 \
  STATE(EPSON_CartridgeIdHZIA, 15, CEpsonCommandSenderCartridgeIdHZIA)                             \
  STATE(EPSON_StatusPanelOperation, 16, CEpsonCommandSenderPanelOperation)

enum EEPSON_CS : int { EPSON_STATES(STATE_ENUMERATOR) };
// The state's name; "Unknown: " and the number for any other value.
std::string EEPSON_CSToString(EEPSON_CS eState);

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TEpsonStatusResult {};

class CEpsonMachine : public CStateMachine<EEPSON_CS, TEpsonStatusResult> {
public:
  CEpsonMachine() : CStateMachine(EPSON_Init, EPSON_Exit, EPSON_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest& request, TStatusQueryContext& context, EEPSON_CS eState, DWORD dwResult) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EEPSON_CS eState) override;
  TSender* CreateStateClassFromEnum(EEPSON_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

private:
  // Links each state to the next on result 2 and to Error on result 0.
  void Line(std::initializer_list<EEPSON_CS> states);
};
