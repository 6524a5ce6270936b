#pragma once
// The Epson status machine: which "~H(" queries a colour ink-jet label printer is asked for a plain,
// a quick and a "status3" request, and how the codes it answers become the status block.

#include "StateMachine.h"

#include <initializer_list>
#include <string>

// The states of an Epson poll. There is no state 6.
enum EEPSON_CS : int {
  EPSON_Exit = -1,
  EPSON_Init = 0,
  EPSON_Error = 1,
  EPSON_StatusError = 2,
  EPSON_StatusOperation = 3,
  EPSON_StatusFlagBufferFull = 4,
  EPSON_Firmware = 5,
  EPSON_TotalPrintCount = 7,
  EPSON_TotalPrintLength = 8,
  EPSON_CartridgeInkLevelKCMY_IQ = 9,
  EPSON_CartridgeInkLevelExpiryKCMY_IC = 10,
  EPSON_CartridgeCleaningLevelMN = 11,
  EPSON_StatusColorSemaphoreInk_QIQ = 12,
  EPSON_StatusColorSemaphoreCleaning_QMN = 13,
  EPSON_StatusWarning = 14,
  EPSON_CartridgeIdHZIA = 15,
  EPSON_StatusPanelOperation = 16,
};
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
  // Appends the entry from eFrom: result 2 goes to eOnDone, result 0 to eOnFailed.
  void Link(EEPSON_CS eFrom, EEPSON_CS eOnDone, EEPSON_CS eOnFailed);
  // Links each state to the next on result 2 and to Error on result 0.
  void Line(std::initializer_list<EEPSON_CS> states);
};
