/*
 * Runs the Anser status poll: the machine lists the queries of a poll, builds a sender for each,
 * and folds the collected result into the printer status block. A custom reader finds answers in
 * the received bytes. ArmAnserReader stores the state being waited for, and CustomCheckFunction
 * accepts only a frame whose shape and command code fit that state, recording its bounds.
 */
#include "CAnserMachine.h"

#include "CAnserCommandSenders.h"
#include "Exception.h"

namespace {

constexpr int MIN_FRAME = 12;  // header, unit, function, data count, 01 and the command code
constexpr BYTE FUNCTION_CODE = 0x64;
constexpr WORD UNKNOWN_LEVEL = 10101;
constexpr WORD LEVEL_BASE = 10000;

// Reads a big-endian 16-bit value: bytes 0x02 0x15 give 0x0215.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] << 8 | p[1]); }

// Whether the frame at p (its data count n, command code b11) answers the expected state.
bool Answers(const BYTE* p, int n, int nExpectedState) {
  // p[11] lies within the MIN_FRAME bytes the caller guarantees; p[12] and p[13] are read only for
  // data counts of 260 or 557, whose whole frames the caller has already seen arrive.
  const BYTE b11 = p[11];
  switch (nExpectedState) {
    // A job answer needs only the accept ('O') or refuse ('1') byte; a refusal needs one more data
    // byte for at least one error code.
    case ANSER_JOB_FRAME_ANSWER: return (n >= 2 && b11 == 'O') || (n >= 3 && b11 == '1');
    case static_cast<int>(EAnser_CS::SelectedJob): return n == 260 && b11 == 0x20 && Word(p + 12) == 0x0215;
    case static_cast<int>(EAnser_CS::PrinterAlarmStatus): return n == 4 && b11 == 0x7F;
    case static_cast<int>(EAnser_CS::PrinterInformation): return n == 50 && b11 == 'B';
    case static_cast<int>(EAnser_CS::InkInformation_Head1): return n == 557 && b11 == 0x86 && p[12] == 0;
    case static_cast<int>(EAnser_CS::InkInformation_Head2): return n == 557 && b11 == 0x86 && p[12] == 1;
    // Serves both the GetPrintingStatus state and the job handler's printing frames, because
    // ANSER_PRINTING_ANSWER equals that state's value.
    case ANSER_PRINTING_ANSWER: return n >= 2 && b11 == 'E';
    default: return false;
  }
}

// The block's status code of an operation state; other states keep the printer's code.
LONG StatusCodeOfState(EOperationState eState, LONG nPrinterCode) {
  switch (eState) {
    case OPERATION_ONLINE: return 0;
    case OPERATION_PRINTING: return -3;
    case OPERATION_NOT_ACCESSIBLE: return -1;
    default: return nPrinterCode;
  }
}

WORD LevelOf(const TStatusResult& result, EConsumableID eCartridge) {
  const TConsumableParameter level = result.GetConsumableLevel(eCartridge);
  // A reported level of 45 gives 10045; a level not reported as Level gives UNKNOWN_LEVEL.
  return level.m_eParameter == Level ? static_cast<WORD>(LEVEL_BASE + level.m_value.m_nValue) : UNKNOWN_LEVEL;
}

}  // namespace

std::string EAnser_CSToString(EAnser_CS eState) { return StateText(eState, {ANSER_STATES(STATE_NAME)}); }

bool CAnserResponseReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  m_nFrameStart = m_nFrameEnd = 0;
  // Tries every start offset, so stray bytes or unrelated frames before the answer are skipped and
  // the first matching frame wins.
  for (int p = 0; p + MIN_FRAME <= nReceived; ++p) {
    const BYTE* pFrame = pBuffer + p;
    if (pFrame[0] || pFrame[1] || pFrame[2] || pFrame[3] || pFrame[7] != FUNCTION_CODE) continue;
    const int nLength = Word(pFrame + 4);
    const int nData = Word(pFrame + 8);
    // The header count covers unit, function and the 2-byte data count besides the data, so it is
    // exactly 4 more than the data count. An alarm reply with data count 4 has count 8 and spans 6
    // + 8 = 14 bytes, all of which must have arrived.
    if (nLength - nData != 4 || nReceived < p + 6 + nLength) continue;
    if (!Answers(pFrame, nData, nExpectedState)) continue;
    m_nFrameStart = p;
    m_nFrameEnd = p + 6 + nLength;
    return true;
  }
  return false;
}

CPortCommunicator* CreateAnserCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner) {
  return new CPortCommunicator(pSystem, hPort, 0, new CAnserResponseReader(pSystem, hPort, pOwner), pOwner);
}

void ArmAnserReader(CPortCommunicator& communicator, int nExpectedState) {
  // The expected state is stored before arming, so the check already sees it; with no markers,
  // FRAME_CUSTOM leaves the decision to CustomCheckFunction.
  communicator.Reader().m_nExpectedState = nExpectedState;
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

CPortCommunicator* CAnserMachine::CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
  return CreateAnserCommunicator(pSystem, hPort, pHandler);
}

void CAnserMachine::FillCommandStates(TStatusRequest& request, TStatusQueryContext&, CPortCommunicator&) {
  m_vecChain.clear();
  // The alarm query runs in every poll; a quick request goes from it straight to Exit.
  AddState(EAnser_CS::PrinterAlarmStatus);
  if (!request.m_bQuick) {
    AddState(EAnser_CS::SelectedJob);
    AddState(EAnser_CS::InkInformation_Head1);
    AddState(EAnser_CS::InkInformation_Head2);
    if (request.m_strResponseType == L"status3") {
      AddState(EAnser_CS::PrinterInformation);
      AddState(EAnser_CS::GetPrintingStatus);
    }
  }
  AddState(EAnser_CS::Exit);
}

CAnserMachine::TSender* CAnserMachine::CreateStateClassFromEnum(EAnser_CS eState) {
  using enum EAnser_CS;
  return RequireStateSender(STATE_SENDER(ANSER_STATES, eState), eState, EAnser_CSToString,
                            "AnserMachine", __LINE__, "CAnserMachine::CreateStateClassFromEnum");
}

void CAnserMachine::ConvertResult(TStatusRequest&, TStatusQueryContext& context, EAnser_CS) {
  const TStatusResult& result = *context.m_pResult;
  TPrinterStatus& status = *context.m_pStatus;
  std::vector<SHORT> vecCodes;
  for (const TStatusEntry& entry : result.m_vecStatus) vecCodes.push_back(static_cast<SHORT>(entry.m_nNativeCode));
  WriteDistinctNativeCodes(status, vecCodes);
  WriteSelectedJobName(status, result);
  // Online, printing and not-accessible override the printer's code; a printing printer reports
  // -3.
  status.nStatusCode = StatusCodeOfState(result.m_eOperationState, status.nStatusCode);
  // Cartridge1 fills the last level slot and Cartridge2 the slot before it.
  status.awLevels[PRINTER_STATUS_LEVELS - 1] = LevelOf(result, Cartridge1);
  status.awLevels[PRINTER_STATUS_LEVELS - 2] = LevelOf(result, Cartridge2);
}
