#pragma once
// The SPPL status machine: thermal-transfer overprinters that answer short text queries
// ("~SPPSTA^") with one framed value ("~SPGRES{SPPSTA:RUNNING<}^").

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// The states of an SPPL poll.
#define SPPL_STATES(STATE)                                         \
  STATE(Exit, -1, void)                                            \
  STATE(Init, 0, CStateFake<TSPPLStatusResult>)                    \
  STATE(Error, 1, void)                                            \
  STATE(SelectedJob, 2, CSPPLCommandSenderSelectedJob)             \
  STATE(TotalPrintCount, 3, CSPPLCommandSenderTotalPrintCount)     \
  STATE(CurrentPrintCount, 4, CSPPLCommandSenderCurrentPrintCount) \
  STATE(TotalPrintLength, 5, CSPPLCommandSenderTotalPrintLength)   \
  STATE(Supplies, 6, CSPPLCommandSenderSupplies)                   \
  STATE(SerialNumber, 7, void)                                     \
  STATE(FirmwareVersion, 8, CSPPLCommandSenderFirmwareVersion)     \
  STATE(Status, 9, CSPPLCommandSenderStatus)

enum class ESPPL_CS : int { SPPL_STATES(STATE_ENUMERATOR) };
std::string ESPPL_CSToString(ESPPL_CS eState);

// The request a state sends, and the key of the reply it waits for; null for a state without a query.
const char* SpplRequest(ESPPL_CS eState);
const char* SpplReplyKey(ESPPL_CS eState);

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TSPPLStatusResult {};

class CSPPLMachine : public CStateMachine<ESPPL_CS, TSPPLStatusResult> {
public:
  CSPPLMachine() : CStateMachine(ESPPL_CS::Init, ESPPL_CS::Exit, ESPPL_CS::Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, ESPPL_CS eState) override;
  TSender* CreateStateClassFromEnum(ESPPL_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};

// The reader of SPPL replies: the first frame "~SPGRES{" + the awaited key ... "}^" in the data.
class CSPPLResponseReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};
