/*
 * Delivers the frames of a job to an ECBP coder, one handshake step per SendToPrinter call.
 * OnCallFunction records the command and starts an exchange at step 1. SequenceOf picks the step
 * table for that command and coder id, RunStep performs the current step on a communicator of the
 * job's own, and NextStep moves along the table by the step's result. The message list fetched
 * during a download is kept in m_mapMessages, and the number it yields is patched into the frame
 * before it goes out.
 */
#include "TECBPPrinterHandlerClass.h"

#include "BiDirType.h"
#include "ECBPProtocol.h"
#include "Exception.h"
#include "TParseHandlerECBPHook.h"

#include <cstdio>
#include <span>

namespace {

constexpr DWORD STATUS_TIME_LIMIT_MS = 120000;
constexpr int MACHINE_READ_TIMEOUT_MS = 15000;
constexpr int COMPLETION_WAIT_MS = 500;
constexpr size_t MAX_NAME = 20;
constexpr size_t KEPT_NAME = 16;
constexpr WORD MAX_MESSAGE_INDEX = 999;

const BYTE MESSAGE_LIST_REQUEST[] = {0x47, 0x00, 0x03, 0x00, 0x01, 0x01, 0x44};
const BYTE FREE_INDEX_REQUEST[] = {0xA2, 0x00, 0x00, 0xA2};
const BYTE COMPLETION_FRAME[] = {0xC5, 0x00, 0x01, 0x00, 0xC4};
constexpr BYTE MESSAGE_LIST_REPLY = 0x47;
constexpr BYTE FREE_INDEX_REPLY = 0xA3;

// The step that follows a step, by its result; a failure ends the exchange except where listed.
struct TStepMove {
  // Rows are looked up by dwStep, not by position. NextStep uses dwOtherWay for every result
  // except 1 and 2.
  DWORD dwStep, dwDone, dwFailed, dwOtherWay;
};
using TSequence = std::span<const TStepMove>;

// A message download: enquiry, the coder's message list, a free number when the message is not
// in it, the number and checksum written into the frame, enquiry, the frame.
const TStepMove S1_DOWNLOAD[] = {{1, 2, 0, 2},   {2, 3, 0, 3},   {3, 4, 0, 4},     {4, 5, 0, 5},
                                 {5, 9, 6, 9},   {6, 7, 0, 7},   {7, 8, 0, 8},     {8, 9, 0, 9},
                                 {9, 10, 0, 10}, {10, 11, 0, 11}, {11, 16, 0, 16}, {16, 0, 0, 0}};
// In every table, step 1 only leads to the first real step and step 16 reports the frame as
// written. S1 runs: 2 enquiry, 3 message list, 4 ACK, 5 lookup; on a miss, 6 enquiry, 7 free
// index, 8 ACK; then 9 patch, 10 enquiry, 11 frame.
const TStepMove S2_HANDSHAKE[] = {{1, 10, 0, 10}, {10, 11, 0, 11}, {11, 16, 0, 16}, {16, 0, 0, 0}};
const TStepMove S3_COMPLETION[] = {{1, 10, 0, 10}, {10, 12, 0, 12}, {12, 16, 0, 16}, {16, 0, 0, 0}};
// After the frame, a lone ACK takes the other way to 14, which waits for the completion frame
// before 15 acknowledges it. An ACK together with the completion frame goes straight to 15.
const TStepMove S4_ACKNOWLEDGED[] = {{1, 10, 0, 10}, {10, 12, 0, 12}, {12, 15, 0, 14},
                                     {14, 15, 0, 15}, {15, 16, 0, 16}, {16, 0, 0, 0}};
const TStepMove S5_BARE_ACK[] = {{1, 13, 0, 13}, {13, 16, 0, 16}, {16, 0, 0, 0}};
const TStepMove S6_NO_ENQUIRY[] = {{1, 12, 0, 12}, {12, 16, 0, 16}, {16, 0, 0, 0}};

// The sequence of a function for a language id; empty when the coder does not take the command.
TSequence SequenceOf(DWORD dwFunction, DWORD dwLanguage) {
  // For example, 4001 gets S5 on an MI9040 and S1 elsewhere. 4008 and 4009 to 4017 are refused
  // only by MIECBP, 4018 is taken only by MI9040, and 4004 is never taken.
  const bool b9040 = dwLanguage == BIDIR_TYPE_MI9040;
  const bool bMIECBP = dwLanguage == BIDIR_TYPE_MIECBP;
  switch (dwFunction) {
    case 4001: return b9040 ? TSequence(S5_BARE_ACK) : TSequence(S1_DOWNLOAD);
    case 4002: return S1_DOWNLOAD;
    case 4003: case 4005: case 4006: case 4007: return S2_HANDSHAKE;
    case 4008: return bMIECBP ? TSequence() : TSequence(S4_ACKNOWLEDGED);
    case 4018: return b9040 ? TSequence(S6_NO_ENQUIRY) : TSequence();
    default:
      if (dwFunction >= 4009 && dwFunction <= 4017 && !bMIECBP) return S3_COMPLETION;
      return TSequence();
  }
}

const TStepMove* FindMove(TSequence sequence, DWORD dwStep) {
  for (const TStepMove& move : sequence)
    if (move.dwStep == dwStep) return &move;
  return nullptr;
}

DWORD NextStep(TSequence sequence, DWORD dwStep, DWORD dwResult) {
  const TStepMove* pMove = FindMove(sequence, dwStep);
  // A step missing from the table, and any step of an empty table, yields 0, which ends the
  // exchange.
  if (!pMove) return 0;
  switch (dwResult) {
    case 1: return pMove->dwDone;
    case 2: return pMove->dwFailed;
    default: return pMove->dwOtherWay;
  }
}

// A failed step ends the call with false, except where the exchange may go on or has nothing sent.
bool FailureReturn(DWORD dwStep) { return dwStep == 1 || dwStep == 5 || dwStep == 9 || dwStep == 16; }

void PutBigEndian(LPBYTE pAt, uint32_t nValue, size_t nSize) {
  for (size_t i = 0; i < nSize; ++i) pAt[i] = static_cast<BYTE>(nValue >> (8 * (nSize - 1 - i)));
}

WORD BigEndianWord(const std::string& strData, size_t nAt) {
  return static_cast<WORD>(static_cast<BYTE>(strData[nAt]) << 8 | static_cast<BYTE>(strData[nAt + 1]));
}

bool IsJobFunction(DWORD dwFunction) { return dwFunction >= 4001 && dwFunction <= 4018 && dwFunction != 4004; }

}  // namespace

WORD ECBPNameHash(const std::string& strName) {
  // One-at-a-time, in 64-bit signed arithmetic (products wrap, shifts are arithmetic).
  int64_t h = 0;
  // The product is formed in unsigned arithmetic so that it wraps instead of overflowing a signed
  // value. Multiplying by 1025 equals h plus h shifted left by 10.
  auto Times = [](int64_t a, uint64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * b); };
  for (char c : strName) {
    // Characters are sign-extended, so a byte of 0x80 or above adds a negative value.
    h = Times(h + static_cast<signed char>(c), 1025);
    h ^= h >> 6;
  }
  h = Times(h, 9);
  h ^= h >> 11;
  h = Times(h, 32769);
  return static_cast<WORD>(h);
}

TECBPPrinterHandlerClass::TECBPPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  m_dwStatusTimeLimit = STATUS_TIME_LIMIT_MS;
  m_bReleaseJob = 1;
  SetParseHandler(std::make_unique<TParseHandlerECBPHook>(this));
}

DWORD TECBPPrinterHandlerClass::IsStatusCheckNeeded(DWORD dwForce, BYTE nMode) {
  // No query may come between a job frame and its answers.
  if (GetId() == BIDIR_TYPE_MI9030 || GetId() == BIDIR_TYPE_MI9040) return 0;
  // A forced check goes ahead only in mode 1, and the settings flag with value 2 turns checks off.
  if (dwForce && nMode != 1) return 0;
  if (m_wSettingsFlags & 2) return 0;
  return TPortHandlerClassMachine::IsStatusCheckNeeded(dwForce, nMode);
}

DWORD TECBPPrinterHandlerClass::GetMaxPacketSize(DWORD* pdwMaxPacket) {
  AssertOrThrow(pdwMaxPacket != nullptr, "pdwMaxPacket == NULL", "MarkemImajeECBP", __LINE__,
                "TECBPPrinterHandlerClass::GetMaxPacketSize");
  *pdwMaxPacket = 0;
  return 1;
}

std::wstring TECBPPrinterHandlerClass::GetPortOptions() {
  return GetId() == BIDIR_TYPE_MIECBP ? std::wstring() : std::wstring(L"|CMO:0");
}

void TECBPPrinterHandlerClass::SetCommunicator(CPortCommunicator& communicator) {
  communicator.Reader().m_nTimeout = MACHINE_READ_TIMEOUT_MS;
  m_Machine.Restart(this);
}

DWORD TECBPPrinterHandlerClass::OnCallFunction(DWORD dwFunction, DWORD, DWORD, DWORD* pdwResult, DWORD* pdwHandled) {
  // An exchange starts only when none is running. A call during an exchange keeps its step and
  // index but still replaces m_dwFunction, which the next SendToPrinter uses to pick the sequence.
  if (IsJobFunction(dwFunction) && m_dwJobStep == 0) {
    m_dwJobStep = 1;
    m_wMessageIndex = 1;
  }
  *pdwHandled = 0;
  *pdwResult = 1;
  m_dwFunction = dwFunction;
  return 1;
}

void TECBPPrinterHandlerClass::StartDirectDownload() {
  // In S2, the table of 4007, step 10 enquires and then sends the frame, so the message list
  // lookup is skipped.
  m_dwJobStep = 10;
  m_wMessageIndex = 1;
  m_dwFunction = 4007;
}

BOOL TECBPPrinterHandlerClass::EndDocument() {
  // An answer still awaited belongs to this job.
  if (m_pJobCommunicator && m_pJobCommunicator->Reader().IsArmed()) m_pJobCommunicator->Reset();
  return TPortHandlerClassMachine::EndDocument();
}

bool TECBPPrinterHandlerClass::AbandonExchanges() {
  // A frame found while an exchange runs does not restart it: a step left over from this job
  // would send the next job's first frame through this frame's sequence.
  const bool bUnanswered = m_pJobCommunicator && m_pJobCommunicator->Abandon();
  m_dwJobStep = 0;
  m_wMessageIndex = 0;
  m_dwFunction = 0;
  return TPortHandlerClassMachine::AbandonExchanges() || bUnanswered;
}

bool TECBPPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD, DWORD,
                                             TSharedProgress*) {
  *pcbWritten = 0;
  // The job's exchanges run on a communicator of their own, so that a status step does not take
  // their answers.
  if (!m_pJobCommunicator) m_pJobCommunicator.reset(CreateECBPCommunicator(&System(), m_hPort, this));
  // The default timeout is restored on every call because WaitForCompletion lowers it to
  // COMPLETION_WAIT_MS.
  m_pJobCommunicator->Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  const TSequence sequence = SequenceOf(m_dwFunction, GetId());
  // A command the coder does not take would be offered again and again: it ends the job as an
  // unknown command.
  if (sequence.empty()) m_dwJobStep = 0;
  const DWORD dwStep = m_dwJobStep;
  // A pending step leaves m_dwJobStep unchanged, so the next call repeats the step and resumes its
  // communication.
  const DWORD dwResult = RunStep(pData, cbData, pcbWritten);
  if (dwResult != STEP_PENDING) m_dwJobStep = NextStep(sequence, dwStep, dwResult);
  // Step 1 sends nothing. The first call after OnCallFunction returns true with *pcbWritten 0 and
  // leaves the exchange at the table's first real step, for example 2 in S1 or 13 in S5.
  if (m_dwJobStep == 1) m_dwJobStep = NextStep(sequence, 1, STEP_DONE);
  // With an empty sequence the call fails at step 0 with the unknown-command text and returns
  // false. A failure at step 5 returns true because S1 turns a missed lookup into the free-index
  // path.
  return dwResult != STEP_FAILED || FailureReturn(dwStep);
}

DWORD TECBPPrinterHandlerClass::RunStep(LPBYTE pData, DWORD cbData, DWORD* pcbWritten) {
  switch (m_dwJobStep) {
    case 0: return Fail(L"Communication: unknown command.");
    case 1: return STEP_PENDING;
    case 2: case 6: case 10: return Enquiry();
    case 3: return MessageList();
    case 4: case 8: case 15: return Acknowledge();
    case 5: return FindMessage();
    case 7: return FreeIndex();
    case 9:
      // The frame is patched in place before steps 10 and 11, so the bytes sent carry the index
      // and checksums.
      WriteIndexAndChecksum(pData, cbData);
      return STEP_DONE;
    case 11: case 12: case 13: return SendFrame(pData, cbData, m_dwJobStep);
    case 14: return WaitForCompletion();
    case 16:
      *pcbWritten = cbData;
      return STEP_DONE;
    default: return Fail(L"Communication: unknown command.");
  }
}

bool TECBPPrinterHandlerClass::NothingPending() {
  // A new request is set up only when none is in flight, so repeated calls for a pending step
  // resume the same SendRead instead of writing the request again.
  return !m_pJobCommunicator->Reader().IsArmed() || !m_pJobCommunicator->Writer().IsPending();
}

DWORD TECBPPrinterHandlerClass::Fail(const wchar_t* pszText) {
  SetJobStatusText(pszText);
  return STEP_FAILED;
}

DWORD TECBPPrinterHandlerClass::StepResult(DWORD dwCode, DWORD dwOnComplete) {
  switch (dwCode) {
    case COMM_IN_PROGRESS: return STEP_PENDING;
    case COMM_COMPLETE: return dwOnComplete;
    case COMM_SEND_FAILED: return Fail(L"Communication: error writing.");
    case COMM_READ_FAILED: return Fail(L"Communication: error reading.");
    default: return STEP_DONE;
  }
}

DWORD TECBPPrinterHandlerClass::Enquiry() {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (NothingPending()) {
    communicator.Writer().Init(&ENQ, 1);
    communicator.Reader().SetResponseMarkers(&ACK, 1, nullptr, 0, FRAME_TERMINATOR);
  }
  return StepResult(communicator.SendRead(), STEP_DONE);
}

DWORD TECBPPrinterHandlerClass::Acknowledge() {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (!communicator.Writer().IsPending()) communicator.Writer().Init(&ACK, 1);
  // Send arms no read, because no answer follows an acknowledgement.
  return StepResult(communicator.Send(nullptr), STEP_DONE);
}

DWORD TECBPPrinterHandlerClass::MessageList() {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (NothingPending()) {
    communicator.Writer().Init(MESSAGE_LIST_REQUEST, sizeof(MESSAGE_LIST_REQUEST));
    communicator.Reader().SetResponseMarkers(&MESSAGE_LIST_REPLY, 1, &NAK, 1, FRAME_EITHER_MARKER);
  }
  const DWORD dwCode = communicator.SendRead();
  if (dwCode != COMM_COMPLETE) return StepResult(dwCode, STEP_DONE);
  // Records from offset 6: each name runs up to a zero byte, its number is the 16 bits before it,
  // and the next name starts three bytes after the zero (behind the next number).
  const std::string strAnswer = communicator.GetResponse(false);
  // The map is rebuilt from each answer, so only names from the latest list remain.
  m_mapMessages.clear();
  for (size_t i = 6; i < strAnswer.size();) {
    const size_t nZero = strAnswer.find('\0', i);
    // A name with no terminating zero ends the scan, so an unterminated last record is not stored.
    if (nZero == std::string::npos) break;
    // For example, a name "AB" at bytes 6 and 7 with its zero at byte 8 takes its number from
    // bytes 4 and 5. The next number is at bytes 9 and 10, and the next name starts at byte 11. A
    // later duplicate name overwrites the earlier number.
    m_mapMessages[strAnswer.substr(i, nZero - i)] = BigEndianWord(strAnswer, i - 2);
    i = nZero + 3;
  }
  return STEP_DONE;
}

std::string TECBPPrinterHandlerClass::MessageName() const {
  std::string strName;
  for (wchar_t c : m_strDocumentName) strName += static_cast<char>(c & 0xFF);
  // Each character keeps only its low byte. Names of up to 20 characters are used as they are. A
  // 25-character name becomes its first 16 characters plus the hash of all 25 as four uppercase
  // hex digits, 20 characters in all.
  if (strName.size() <= MAX_NAME) return strName;
  char szHash[8];
  snprintf(szHash, sizeof(szHash), "%04X", ECBPNameHash(strName));
  return strName.substr(0, KEPT_NAME) + szHash;
}

DWORD TECBPPrinterHandlerClass::FindMessage() {
  const auto found = m_mapMessages.find(MessageName());
  if (found == m_mapMessages.end()) {
    // A miss clears the index and fails the step, which S1 turns into the enquiry and free-index
    // path without failing the call.
    m_wMessageIndex = 0;
    return STEP_FAILED;
  }
  m_wMessageIndex = found->second;
  return STEP_DONE;
}

DWORD TECBPPrinterHandlerClass::FreeIndex() {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (NothingPending()) {
    communicator.Writer().Init(FREE_INDEX_REQUEST, sizeof(FREE_INDEX_REQUEST));
    communicator.Reader().SetResponseMarkers(&FREE_INDEX_REPLY, 1, &NAK, 1, FRAME_EITHER_MARKER);
  }
  const DWORD dwCode = communicator.SendRead();
  if (dwCode != COMM_COMPLETE) return StepResult(dwCode, STEP_DONE);
  const std::string strAnswer = communicator.GetResponse(false);
  // The free number is the big-endian word at bytes 4 and 5, read only when the answer is longer
  // than six bytes. 0 becomes 1 and values above 999 are capped, so 0x0400 (1024) gives 999.
  const WORD wFree = strAnswer.size() > 6 ? BigEndianWord(strAnswer, 4) : 0;
  m_wMessageIndex = wFree == 0 ? 1 : std::min(wFree, MAX_MESSAGE_INDEX);
  if (!strAnswer.empty() && static_cast<BYTE>(strAnswer[0]) == NAK)
    return Fail(L"Communication: free index request failed.");
  return STEP_DONE;
}

void TECBPPrinterHandlerClass::WriteIndexAndChecksum(LPBYTE pData, DWORD cbData) {
  // For 4002 the checksum field at bytes 7 to 10 lies inside the summed range, so it is zeroed
  // before the sum is taken. The index goes to bytes 33 and 34 only when the frame has at least 36
  // bytes.
  if (m_dwFunction == 4002 && cbData >= 34) {
    if (cbData >= 36) PutBigEndian(pData + 33, m_wMessageIndex, 2);
    PutBigEndian(pData + 7, 0, 4);
    PutBigEndian(pData + 7, ECBPSumBytes(pData, cbData), 4);
    pData[cbData - 1] = ECBPComputeBCC(pData, cbData);
  } else if (m_dwFunction == 4001 && cbData >= 66 && (pData[1] << 8 | pData[2]) == 65) {
    PutBigEndian(pData + 34, m_wMessageIndex, 2);
    PutBigEndian(pData + 8, ECBPSumBytes(pData, cbData) + m_wMessageIndex, 4);
    // The BCC is computed last because both earlier writes change bytes it covers.
    pData[cbData - 1] = ECBPComputeBCC(pData, cbData);
  }
}

DWORD TECBPPrinterHandlerClass::SendFrame(const BYTE* pData, DWORD cbData, DWORD dwStep) {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  if (NothingPending()) {
    // The reader is armed with the function as reply kind, so CECBPPortReader frames the answer by
    // it, waiting out the quiet time after a lone ACK for 4002 and 4003.
    ArmECBPReader(communicator, m_dwFunction);
    communicator.Writer().Init(pData, cbData);
  }
  const DWORD dwCode = communicator.SendRead();
  if (dwCode != COMM_COMPLETE) return StepResult(dwCode, STEP_DONE);
  const std::string strAnswer = communicator.GetResponse(true);
  const bool bLoneAck = strAnswer.size() == 1 && static_cast<BYTE>(strAnswer[0]) == ACK;
  switch (dwStep) {
    case 11:
      // Step 11 needs ACK first. A lone ACK ends the step, ACK followed by NAK fails it, and ACK
      // with a reply frame is acknowledged before the step counts as done.
      if (strAnswer.empty() || static_cast<BYTE>(strAnswer[0]) != ACK) return STEP_FAILED;
      if (strAnswer.size() == 1) return STEP_DONE;
      if (static_cast<BYTE>(strAnswer[1]) == NAK) return STEP_FAILED;
      communicator.Writer().Init(&ACK, 1);
      communicator.Send(nullptr);
      return STEP_DONE;
    case 12: {
      // A lone ACK takes the other way, which in S4 waits for the completion frame. Any other
      // answer must be exactly ACK followed by COMPLETION_FRAME.
      if (bLoneAck) return STEP_OTHER_WAY;
      const std::string strDone = std::string(1, static_cast<char>(ACK)) +
                                  std::string(reinterpret_cast<const char*>(COMPLETION_FRAME), sizeof(COMPLETION_FRAME));
      return strAnswer == strDone ? STEP_DONE : STEP_FAILED;
    }
    // Step 13 accepts only a lone ACK.
    default: return bLoneAck ? STEP_DONE : STEP_FAILED;
  }
}

DWORD TECBPPrinterHandlerClass::WaitForCompletion() {
  CPortCommunicator& communicator = *m_pJobCommunicator;
  CPortReader& reader = communicator.Reader();
  if (!reader.IsArmed()) {
    reader.m_nTimeout = COMPLETION_WAIT_MS;
    // The wait reads exactly as many bytes as COMPLETION_FRAME holds, within 500 ms.
    reader.SetResponseMarkers(nullptr, sizeof(COMPLETION_FRAME), nullptr, 0, FRAME_BYTE_COUNT);
  }
  switch (communicator.Read()) {
    case COMM_IN_PROGRESS: return STEP_PENDING;
    case COMM_COMPLETE:
      // Five bytes that differ from COMPLETION_FRAME fail the step, which in S4 ends the exchange.
      return communicator.GetResponse(false) ==
                     std::string(reinterpret_cast<const char*>(COMPLETION_FRAME), sizeof(COMPLETION_FRAME))
                 ? STEP_DONE
                 : STEP_FAILED;
    default: return STEP_DONE;  // the wait is over: no completion frame is as good
  }
}
