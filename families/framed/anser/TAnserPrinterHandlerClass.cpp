/*
 * Sends an Anser job frame by frame over its own communicator and turns the printer's answers into
 * the job's outcome. SendToPrinter starts one exchange per frame and reports nothing written while
 * the answer is pending; a completed answer goes to TakeAnswer, which accepts, pauses or fails the
 * job. m_eAnserJobState carries the job across calls, and m_bPrintingReported, taken from the
 * printing-status answer, decides whether a line-start frame is sent.
 */
#include "TAnserPrinterHandlerClass.h"

#include "TParseHandlerAnser.h"

namespace {

constexpr DWORD MIN_FRAME = 12;
constexpr BYTE COMMAND_PRINTING = 'E';
constexpr BYTE COMMAND_LINE = 0x20;  // production line commands; their value follows
constexpr BYTE ANSWER_ACCEPTED = 'O';
constexpr BYTE ANSWER_REFUSED = '1';
constexpr DWORD ACK_PAUSE_MS = 500;

struct TJobError {
  BYTE byCode;
  const wchar_t* pszText;
};

const TJobError g_AnserJobErrorTable[] = {
    {0, L"Data length mismatch"},
    {1, L"Invalid message number"},
    {2, L"Invalid production line index"},
    {3, L"Invalid print station index"},
    {4, L"ADU size or PDU size is incorrect"},
    {5, L"Ink is not ready"},
    {6, L"Printhead is already in use by another production line"},
    {7, L"Incorrect production line status"},
    {8, L"Print station filename is not found"},
    {9, L"Checksum error"},
    {10, L"Obsolete command"},
    {16, L"Invalid operation"},
    {17, L"Select message before printing"},
    {18, L"Failed to create the file"},
    {19, L"No file can be found"},
    {255, L"Reserved - no error"},
};

const wchar_t* JobErrorText(BYTE byCode) {
  for (const TJobError& error : g_AnserJobErrorTable)
    if (error.byCode == byCode) return error.pszText;
  return L"Unknown error";
}

// Returns 0 past the end of the answer, so short answers read as zeros instead of overrunning.
BYTE Byte(const std::string& strAnswer, size_t nAt) {
  return nAt < strAnswer.size() ? static_cast<BYTE>(strAnswer[nAt]) : 0;
}

}  // namespace

TAnserPrinterHandlerClass::TAnserPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClassMachine(pPortState, pSystem, pContext) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerAnser>());
}

// Without this reset, a failed job would make SendToPrinter reject every frame of the next job.
void TAnserPrinterHandlerClass::BeforeStartDocument() { m_eAnserJobState = JOB_RUNS; }

bool TAnserPrinterHandlerClass::AbandonExchanges() {
  // An answer no longer awaited: the next job's first frame starts an exchange of its own, with
  // its own time limit, instead of waiting for an answer to a frame the printer may never have got.
  const bool bUnanswered = m_pJobCommunicator && m_pJobCommunicator->Abandon();
  m_bWaitAfterAck = 0;
  // Abandon has already run before this line, so a true result from the base cannot short-circuit
  // it away.
  return TPortHandlerClassMachine::AbandonExchanges() || bUnanswered;
}

DWORD TAnserPrinterHandlerClass::RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) {
  if (SkipsJobTimeQuery(request)) return 1;
  return TPortHandlerClassMachine::RequestStatusFromPrinter(request, context);
}

bool TAnserPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                              DWORD dwPauseMs, TSharedProgress* pProgress) {
  *pcbWritten = 0;
  // Once a frame is refused or its exchange fails, every later frame of the job is rejected at
  // once.
  if (m_eAnserJobState == JOB_FAILED) return false;
  // Bytes too short for a frame are no frame: they go on as they are.
  if (cbData < MIN_FRAME)
    return TPortHandlerClassMachine::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, pProgress);
  const BYTE byCommand = pData[11];
  // The two bytes after the command, big-endian; 0 when the frame ends before them.
  const WORD wValue = cbData > 13 ? static_cast<WORD>(pData[12] << 8 | pData[13]) : 0;
  const bool bPrintingFrame = byCommand == COMMAND_PRINTING;
  // Starting a line is pointless while the printer reports nothing to print.
  if (byCommand == COMMAND_LINE && wValue == 0x0203 && !m_bPrintingReported) {
    *pcbWritten = cbData;
    return true;
  }
  if (!m_pJobCommunicator) m_pJobCommunicator.reset(CreateAnserCommunicator(&System(), m_hPort, this));
  CPortCommunicator& communicator = *m_pJobCommunicator;
  // A new exchange starts only when none is pending; when the same frame is offered again while
  // its answer is awaited, SendRead just continues the exchange.
  if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending()) {
    // Line values 0x0203 and 0x0207 let a refusal of this one frame pass without failing the job.
    if (byCommand == COMMAND_LINE && (wValue == 0x0203 || wValue == 0x0207)) m_eAnserJobState = JOB_TOLERATES_ERROR;
    if ((byCommand == COMMAND_LINE && wValue == 0x0206) || wValue == 0x0207) m_bWaitAfterAck = 1;
    communicator.Writer().Init(pData, cbData);
    ArmAnserReader(communicator, bPrintingFrame ? ANSER_PRINTING_ANSWER : ANSER_JOB_FRAME_ANSWER);
    communicator.Reader().m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
  }
  switch (communicator.SendRead()) {
    case COMM_IN_PROGRESS:
      return true;
    case COMM_COMPLETE:
      SetJobStatusText(L"");
      return TakeAnswer(communicator.GetResponse(true), bPrintingFrame, cbData, pcbWritten);
    default:
      SetJobStatusText(L"Error - Not Accessible");
      m_bJobOk = 0;
      m_eAnserJobState = JOB_FAILED;
      m_bWaitAfterAck = 0;
      return false;
  }
}

bool TAnserPrinterHandlerClass::TakeAnswer(const std::string& strAnswer, bool bPrintingAnswer, DWORD cbFrame,
                                           DWORD* pcbWritten) {
  if (bPrintingAnswer) {
    *pcbWritten = cbFrame;
    m_bPrintingReported = Byte(strAnswer, 12) != 0;  // the count of records printing
    return true;
  }
  // Only an explicit '1' refuses; any other byte at offset 11, including a missing one, counts as
  // accepted.
  const bool bRefused = m_eAnserJobState != JOB_TOLERATES_ERROR && Byte(strAnswer, 11) == ANSWER_REFUSED;
  const bool bPause = m_bWaitAfterAck && Byte(strAnswer, 11) == ANSWER_ACCEPTED;
  // The tolerance covers only the answer to the frame that set it.
  if (m_eAnserJobState == JOB_TOLERATES_ERROR) m_eAnserJobState = JOB_RUNS;
  m_bWaitAfterAck = 0;
  if (!bRefused) {
    *pcbWritten = cbFrame;
    if (bPause) System().Sleep(ACK_PAUSE_MS);
    return true;
  }
  // The refusal carries its error codes behind the command byte.
  const BYTE byCodes = static_cast<BYTE>(((Byte(strAnswer, 8) << 8) | Byte(strAnswer, 9)) - 2);
  std::wstring strText = L"Error - ";
  for (BYTE i = 0; i < byCodes; ++i) strText += (i ? L", " : L"") + std::wstring(JobErrorText(Byte(strAnswer, 12 + i)));
  SetJobStatusText(strText.c_str());
  m_eAnserJobState = JOB_FAILED;
  m_bJobOk = 0;
  return false;
}
