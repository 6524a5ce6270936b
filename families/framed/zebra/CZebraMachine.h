#pragma once
// The Zebra status machine: which queries a printer of each Zebra language is asked, in which
// order and with which fallbacks, and how the result becomes the status block. The machine learns
// from the first combined query in which form the printer reports its status.

#include "StateList.h"
#include "StateMachine.h"

// The states of a Zebra poll.
#define ZPL_STATES(STATE)                                                            \
  STATE(ZPL_Exit, -1, void)                                                          \
  STATE(ZPL_Init, 0, CStateFake<TZebraStatusResult>)                                 \
  STATE(ZPL_Error, 1, void)                                                          \
  STATE(ZPL_StatusHQHS, 2, CZebraCommandSenderStatusHQHS)                            \
  STATE(ZPL_StatusHQ, 3, CZebraCommandSenderStatusHQ)                                \
  STATE(ZPL_StatusHS, 4, CZebraCommandSenderStatusHS)                                \
  STATE(ZPL_BatteryHealthSGD, 5, CZebraCommandSenderBatteryHealth)                   \
  STATE(ZPL_BatteryLevelSGD, 6, CZebraCommandSenderBatteryLevel)                     \
  STATE(ZPL_BatteryVoltageSGD, 7, CZebraCommandSenderBatteryVolt)                    \
  STATE(ZPL_BatteryVoltHB, 8, CZebraCommandSenderBatteryOld)                         \
  STATE(ZPL_FirmwareSGD, 9, CZebraCommandSenderFirmwareSGD)                          \
  STATE(ZPL_FirmwareHI, 10, CZebraCommandSenderFirmwareHI)                           \
  STATE(ZPL_TotalPrintLengthSGD, 11, CZebraCommandSenderTotalPrintLengthSGD)         \
  STATE(ZPL_TotalPrintCountSGD, 12, CZebraCommandSenderTotalPrintCountSGD)           \
  STATE(ZPL_HeadCleanSGD, 13, CZebraCommandSenderHeadCleanSGD)                       \
  STATE(ZPL_HeadNewSGD, 14, CZebraCommandSenderHeadNewSGD)                           \
  STATE(ZPL_TotalPrintLengthHQOD, 15, CZebraCommandSenderTotalPrintLengthHQOD)       \
  STATE(ZPL_HeadNewHQPH, 16, CZebraCommandSenderHeadNewHQPH)                         \
  STATE(ZPL_CartridgePartNumberSGD, 17, CZebraCommandSenderConsumablePartNumber)     \
  STATE(ZPL_CartridgeSerialSGD, 18, CZebraCommandSenderConsumableSerialNumber)       \
  STATE(ZPL_CartridgeTotalCountSGD, 19, CZebraCommandSenderConsumableLabelCount)     \
  STATE(ZPL_CartridgeRemainingSGD, 20, CZebraCommandSenderConsumableLabelsRemaining)

enum EZPL_CS : int { ZPL_STATES(STATE_ENUMERATOR) };
std::string EZPL_CSToText(EZPL_CS eState);

// How the printer answers a status query.
enum EZebraReplyForm : DWORD {
  ZEBRA_REPLY_UNKNOWN = 0,  // not seen yet
  ZEBRA_REPLY_HQES = 1,
  ZEBRA_REPLY_HS = 2,
};

// What the machine keeps between polls, for as long as the handler lives.
struct TZebraStatusResult {
  DWORD m_eReplyForm = ZEBRA_REPLY_UNKNOWN;
  DWORD* m_pdwLabelsOnPrinter = nullptr;  // the handler's count of formats waiting in the printer
  DWORD m_dwCartridgeLabelCount = 0;      // the last "media.cartridge.total_label_cnt"
};

class CZebraMachine : public CStateMachine<EZPL_CS, TZebraStatusResult> {
public:
  CZebraMachine() : CStateMachine(ZPL_Init, ZPL_Exit, ZPL_Error) {}

  void OnStateDone(TStatusRequest& request, TStatusQueryContext& context, EZPL_CS eState, DWORD dwResult) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EZPL_CS eState) override;
  TSender* CreateStateClassFromEnum(EZPL_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

  // False for the EPL and CPCL printers: they are never asked for their status.
  bool AsksStatus(DWORD dwBiDirType) const { return FirstQuery(dwBiDirType) != ZPL_Init; }

  // The battery-powered printers' ~HB query stays in their chain until it fails once.
  BYTE m_bUseBatteryQueryHB = 1;

private:
  // The chain of this request, built from scratch.
  void BuildChain(const TStatusRequest& request);
  EZPL_CS FirstQuery(DWORD dwBiDirType) const;
};
