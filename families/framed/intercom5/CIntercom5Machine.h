#pragma once
// The Intercom5 status machine: which queries a printer of each Intercom5 language is asked (the
// chain depends on the language id, the quick flag and the "status3" response type), and how the
// result becomes the status block: worst status, printer codes, levels and operation state.

#include "StateList.h"
#include "StateMachine.h"

#include <string>
#include <vector>

// The states of an Intercom5 poll, with the sender of each and its arguments (p: the machine's
// context, NONE: no printhead; both named where the senders are made). The per-printhead states
// ask the context's current printhead.
#define IC5_STATES(STATE)                                                                                       \
  STATE(IC5_Exit, -1, void)                                                                                     \
  STATE(IC5_Init, 0, CIntercom5Init, p, 0, 0, NONE)                                                             \
  STATE(IC5_NumberOfPrintheads, 1, CIntercom5NumberPrintheads, p, IC5::ID_NUMBER_OF_PRINTHEADS,                 \
        IC5_REPLY_NUMBER_OF_PRINTHEADS, NONE)                                                                   \
  STATE(IC5_GroupAlerts, 2, CIntercom5ActiveGroupAlerts, p, IC5::ID_GROUP_ALERTS, IC5_REPLY_ALERTS, NONE)       \
  STATE(IC5_InkLevelHead1, 3, CIntercom5InkLevel, p, IC5::ID_INK_INFORMATION, IC5_REPLY_INK_INFORMATION, NONE)  \
  STATE(IC5_InkLevelHead2, 4, CIntercom5InkLevel, p, IC5::ID_INK_INFORMATION, IC5_REPLY_INK_INFORMATION, NONE)  \
  STATE(IC5_InkLevelHead3, 5, CIntercom5InkLevel, p, IC5::ID_INK_INFORMATION, IC5_REPLY_INK_INFORMATION, NONE)  \
  STATE(IC5_InkLevelHead4, 6, CIntercom5InkLevel, p, IC5::ID_INK_INFORMATION, IC5_REPLY_INK_INFORMATION, NONE)  \
  STATE(IC5_BulkInkInfo, 7, CIntercom5BulkInkInfo, p, IC5::ID_BULK_INK_INFORMATION,                             \
        IC5_REPLY_BULK_INK_INFORMATION, NONE)                                                                   \
  STATE(IC5_Firmware, 8, CIntercom5Firmware, p, IC5::ID_FIRMWARE, IC5_REPLY_FIRMWARE, NONE)                     \
  STATE(IC5_LabelInfo, 9, CIntercom5LabelInfo, p, IC5::ID_LABEL_MONITOR, IC5_REPLY_LABEL_MONITOR, 1)            \
  STATE(IC5_OeeStats, 10, CIntercom5OeeStats, p, IC5::ID_OEE_STATS, IC5_REPLY_OEE_STATS, 1)                     \
  STATE(IC5_OeeStatsAx, 11, CIntercom5OeeStatsAx, p, IC5::ID_OEE_STATS, IC5_REPLY_OEE_STATS, 0)                 \
  STATE(IC5_PrintCount, 12, CIntercom5PrintCount, p, IC5::ID_PRINT_COUNT, IC5_REPLY_PRINT_COUNT, 1)             \
  STATE(IC5_PrintCountPer10mlsHead1, 13, CIntercom5ConsumptionRateGx, p,                                        \
        IC5::ID_PRINT_COUNT_PER_10MLS, IC5_REPLY_PRINT_COUNT_PER_10MLS, NONE)                                   \
  STATE(IC5_PrintCountPer10mlsHead2, 14, CIntercom5ConsumptionRateGx, p,                                        \
        IC5::ID_PRINT_COUNT_PER_10MLS, IC5_REPLY_PRINT_COUNT_PER_10MLS, NONE)                                   \
  STATE(IC5_PrintCountPer10mlsHead3, 15, CIntercom5ConsumptionRateGx, p,                                        \
        IC5::ID_PRINT_COUNT_PER_10MLS, IC5_REPLY_PRINT_COUNT_PER_10MLS, NONE)                                   \
  STATE(IC5_PrintCountPer10mlsHead4, 16, CIntercom5ConsumptionRateGx, p,                                        \
        IC5::ID_PRINT_COUNT_PER_10MLS, IC5_REPLY_PRINT_COUNT_PER_10MLS, NONE)                                   \
  STATE(IC5_ActiveAlerts, 17, CIntercom5ActiveAlerts, p, IC5::ID_ACTIVE_ALERTS, IC5_REPLY_ALERTS, NONE)         \
  STATE(IC5_FirmwareAx, 18, CIntercom5FirmwareAx, p, IC5::ID_FIRMWARE, IC5_REPLY_FIRMWARE, NONE)                \
  STATE(IC5_LabelInfoAx, 19, CIntercom5LabelInfoAx, p, IC5::ID_LABEL_MONITOR_AX, IC5_REPLY_LABEL_MONITOR_AX, 0) \
  STATE(IC5_InkLevelAx, 20, CIntercom5InkLevelAx, p, IC5::ID_REMAINING_INK, IC5_REPLY_REMAINING_INK, NONE)      \
  STATE(IC5_MakeupLevelAx, 21, CIntercom5MakeupLevelAx, p, IC5::ID_REMAINING_MAKEUP,                            \
        IC5_REPLY_REMAINING_MAKEUP, NONE)                                                                       \
  STATE(IC5_InkNameAx, 22, CIntercom5InkNameAx, p, IC5::ID_INK_NAME, IC5_REPLY_INK_NAME, NONE)                  \
  STATE(IC5_MakeupNameAx, 23, CIntercom5MakeupNameAx, p, IC5::ID_MAKEUP_NAME, IC5_REPLY_MAKEUP_NAME, NONE)      \
  STATE(IC5_RemainingInkTimeAx, 24, CIntercom5RemainingInkTimeAx, p, IC5::ID_REMAINING_INK_TIME,                \
        IC5_REPLY_REMAINING_INK_TIME, NONE)                                                                     \
  STATE(IC5_RemainingMakeupTimeAx, 25, CIntercom5RemainingMakeupTimeAx, p,                                      \
        IC5::ID_REMAINING_MAKEUP_TIME, IC5_REPLY_REMAINING_MAKEUP_TIME, NONE)                                   \
  STATE(IC5_PrintGroupStatusHead1, 26, CIntercom5PrintGroupStatus, p, IC5::ID_PRINT_GROUP_STATUS,               \
        IC5_REPLY_PRINT_GROUP_STATUS, NONE)                                                                     \
  STATE(IC5_PrintGroupStatusHead2, 27, CIntercom5PrintGroupStatus, p, IC5::ID_PRINT_GROUP_STATUS,               \
        IC5_REPLY_PRINT_GROUP_STATUS, NONE)                                                                     \
  STATE(IC5_PrintGroupStatusHead3, 28, CIntercom5PrintGroupStatus, p, IC5::ID_PRINT_GROUP_STATUS,               \
        IC5_REPLY_PRINT_GROUP_STATUS, NONE)                                                                     \
  STATE(IC5_PrintGroupStatusHead4, 29, CIntercom5PrintGroupStatus, p, IC5::ID_PRINT_GROUP_STATUS,               \
        IC5_REPLY_PRINT_GROUP_STATUS, NONE)                                                                     \
  STATE(IC5_Error, 30, void)

enum EIntercom5_CS : int { IC5_STATES(STATE_ENUMERATOR) };
// The state's name; "Unknown: " and the value as an unsigned number for any other value.
std::string EIntercom5_CSToString(EIntercom5_CS eState);

// A per-printhead state's result when another printhead follows.
constexpr DWORD SENDER_MORE_PRINTHEADS = 3;

// True when a's type weighs less than b's (hidden, info, warning, stopping warning, error, fatal
// error, in rising order).
bool CompareStatusEntryOrder(const TStatusEntry& a, const TStatusEntry& b);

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
