#pragma once
// The Intercom5 status machine: which queries a printer of each Intercom5 language is asked (the
// chain depends on the language id, the quick flag and the "status3" response type), and how the
// result becomes the status block: worst status, printer codes, levels and operation state.

#include "StateMachine.h"

#include <string>
#include <vector>

// The states of an Intercom5 poll. The per-printhead states ask the context's current printhead.
enum EIntercom5_CS : int {
  IC5_Exit = -1,
  IC5_Init = 0,
  IC5_NumberOfPrintheads = 1,
  IC5_GroupAlerts = 2,
  IC5_InkLevelHead1 = 3,
  IC5_InkLevelHead2 = 4,
  IC5_InkLevelHead3 = 5,
  IC5_InkLevelHead4 = 6,
  IC5_BulkInkInfo = 7,
  IC5_Firmware = 8,
  IC5_LabelInfo = 9,
  IC5_OeeStats = 10,
  IC5_OeeStatsAx = 11,
  IC5_PrintCount = 12,
  IC5_PrintCountPer10mlsHead1 = 13,
  IC5_PrintCountPer10mlsHead2 = 14,
  IC5_PrintCountPer10mlsHead3 = 15,
  IC5_PrintCountPer10mlsHead4 = 16,
  IC5_ActiveAlerts = 17,
  IC5_FirmwareAx = 18,
  IC5_LabelInfoAx = 19,
  IC5_InkLevelAx = 20,
  IC5_MakeupLevelAx = 21,
  IC5_InkNameAx = 22,
  IC5_MakeupNameAx = 23,
  IC5_RemainingInkTimeAx = 24,
  IC5_RemainingMakeupTimeAx = 25,
  IC5_PrintGroupStatusHead1 = 26,
  IC5_PrintGroupStatusHead2 = 27,
  IC5_PrintGroupStatusHead3 = 28,
  IC5_PrintGroupStatusHead4 = 29,
  IC5_Error = 30,
};
// The state's name; "Unknown: " and the value as an unsigned number for any other value.
std::string EIntercom5_CSToString(EIntercom5_CS eState);

// A per-printhead state's result when another printhead follows.
constexpr DWORD SENDER_MORE_PRINTHEADS = 3;

// True when a's type weighs less than b's (hidden, info, warning, stopping warning, error, fatal
// error, in rising order).
bool CompareStatusEntryOrder(const TStatusEntry& a, const TStatusEntry& b);
// Writes one of the block's 20 16-bit code slots: the 12 native codes, then the 8 level slots
// behind them; a slot beyond them is not written.
void WriteSlot(TPrinterStatus& status, DWORD nSlot, WORD wValue);

// Only names the engine's template instance: the senders share the machine's context instead.
struct TIntercom5StatusResult {};

// What the states of one poll tell each other. The Init state resets it at the start of every
// poll, so nothing leaks from one poll into the next.
struct TIntercom5Context {
  static constexpr BYTE NO_PRINTHEAD_COUNT = 255;

  BYTE m_byPrintheadCount = NO_PRINTHEAD_COUNT;
  BYTE m_byCurrentPrinthead = 0;             // 1-based
  int64_t m_nThroughput = 0;                 // prints per minute
  std::vector<double> m_vecRemainingVolume;  // ml, by printhead; entry 0 holds nothing
  int32_t m_nPrintGroupState = -1;           // highest of the printheads; -1 none reported yet

  void Reset() { *this = TIntercom5Context(); }
};

class CIntercom5Machine : public CStateMachine<EIntercom5_CS, TIntercom5StatusResult> {
public:
  CIntercom5Machine() : CStateMachine(IC5_Init, IC5_Exit, IC5_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest& request, TStatusQueryContext& context, EIntercom5_CS eState,
                   DWORD dwResult) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EIntercom5_CS eState) override;
  TSender* CreateStateClassFromEnum(EIntercom5_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;

  TIntercom5Context m_Context;
  DWORD m_dwLevelBase = 30000;     // a level's slot value is this plus the percentage
  DWORD m_dwLevelUnknown = 29995;  // a printhead whose level is not known
  DWORD m_dwLevelSlot = 19;        // the slot of the last level
  DWORD m_dwSecondLevelSlot = 18;  // the make-up level of the ink-jet printers
  EStatusType m_eWorstType = STATUS_TYPE_HIDDEN;

private:
  // Appends the per-printhead states eFirst .. eFirst + nCount - 1: each goes on to eAfter on
  // result 2 and, all but the last, to the next printhead's state on result 3. The last one runs
  // again for any further printhead.
  void AddPrintheadStates(EIntercom5_CS eFirst, int nCount, EIntercom5_CS eAfter);
  void FillLevels(const TStatusRequest& request, const TStatusResult& result, TPrinterStatus& status);
  // The level slot's value of a consumable, or the unknown value when it has no level.
  WORD LevelOrUnknown(const TStatusResult& result, EConsumableID eConsumable) const;
};
