#pragma once
// The Anser ink-jet printers speak frames laid out like a Modbus TCP application data unit with the
// user function code 0x64: a 6-byte header whose last field counts the bytes that follow, the unit,
// the function, a 16-bit data count and the data (01, the command code, its arguments).

#include "StateList.h"
#include "StateMachine.h"

#include <string>

// The states of an Anser poll.
#define ANSER_STATES(STATE)                                            \
  STATE(Exit, -1, void)                                                \
  STATE(Init, 0, CStateFake<TAnserStatusResult>)                       \
  STATE(Error, 1, void)                                                \
  STATE(SelectedJob, 2, CAnserCommandSenderSelectedJob)                \
  STATE(PrinterAlarmStatus, 3, CAnserCommandSenderPrinterAlarmStatus)  \
  STATE(PrinterInformation, 4, CAnserCommandSenderPrinterInformation)  \
  STATE(InkInformation_Head1, 5, CAnserCommandSenderInkInformation, 0) \
  STATE(InkInformation_Head2, 6, CAnserCommandSenderInkInformation, 1) \
  STATE(GetPrintingStatus, 7, CAnserCommandSenderGetPrintingStatus)

enum class EAnser_CS : int { ANSER_STATES(STATE_ENUMERATOR) };
std::string EAnser_CSToString(EAnser_CS eState);

// What a reader waits for besides the status replies: the printer's answer to a job frame.
constexpr int ANSER_JOB_FRAME_ANSWER = 1;
constexpr int ANSER_PRINTING_ANSWER = static_cast<int>(EAnser_CS::GetPrintingStatus);

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TAnserStatusResult {};

class CAnserMachine : public CStateMachine<EAnser_CS, TAnserStatusResult> {
public:
  CAnserMachine() : CStateMachine(EAnser_CS::Init, EAnser_CS::Exit, EAnser_CS::Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EAnser_CS eState) override;
  TSender* CreateStateClassFromEnum(EAnser_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};

// Finds the first whole frame in the data that answers what the expected state waits for.
class CAnserResponseReader : public CPortReader {
public:
  using CPortReader::CPortReader;
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;
};

// A communicator over a new Anser reader (1024 bytes, 20000 ms).
CPortCommunicator* CreateAnserCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner);
// Arms the reader of an Anser exchange for the answer that the expected state waits for.
void ArmAnserReader(CPortCommunicator& communicator, int nExpectedState);
