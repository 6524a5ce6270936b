#pragma once
// The Videojet WSI status machine: the ink and make-up cartridges (C2), the firmware (C1, full
// status only), the status bits (S1), the current message (M1) and the counters (B5, full status
// only); a quick request asks the status bits alone. The result becomes the status block with the
// printer's own status numbers as native codes.

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// The states of a WSI poll.
#define WSI_STATES(STATE)                           \
  STATE(Exit, -1, void)                             \
  STATE(Init, 0, CStateFake<TWsiStatusResult>)      \
  STATE(Error, 1, void)                             \
  STATE(InkLevel, 2, CWSICommandSenderInkLevel)     \
  STATE(ConfigData, 3, CWSICommandSenderConfigData) \
  STATE(Status, 4, CWSICommandSenderStatus)         \
  STATE(JobName, 5, CWSICommandSenderJobName)       \
  STATE(Counts, 6, CWSICommandSenderCounts)

enum class EWSI_CS : int { WSI_STATES(STATE_ENUMERATOR) };
std::string EWSI_CSToString(EWSI_CS eState);

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TWsiStatusResult {};

class CWsiMachine : public CStateMachine<EWSI_CS, TWsiStatusResult> {
public:
  CWsiMachine() : CStateMachine(EWSI_CS::Init, EWSI_CS::Exit, EWSI_CS::Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EWSI_CS eState) override;
  TSender* CreateStateClassFromEnum(EWSI_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};

// Finds the reply frame of the awaited query: SOH 1C 1C, the query's letters and the reply
// direction, a whole frame behind it closed by ETX; of several, the last one.
class CWsiPortReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};

// The command letters of the reply that a state awaits; empty for a state without a query.
std::string WsiReplyLetters(int nExpectedState);
