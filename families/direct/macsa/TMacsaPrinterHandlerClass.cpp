/*
 * Drives a Macsa coder with frames made of STX, a length byte, a command byte, data and ETX. The
 * status query decodes the coder's status record into the status block. In data mode 2, each
 * SendToPrinter call runs one step of the state machine in m_dwTransferState: status, header,
 * acknowledged data blocks and end query, then optionally select, clock and final command. Direct
 * mode instead passes the driver's frames through and reads the replies to its status requests and
 * 'A' commands. The transfer's status lands in m_StatusCopy, which RequestStatus reports. A step
 * that leaves *pcbWritten at 0 is offered the same buffer again.
 */
#include "TMacsaPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "ByteView.h"
#include "Exception.h"
#include "System.h"
#include "TMacsaStatusRecord.h"
#include "TParseHandlerMacsa.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bidirectional type that GetStatusFromPrinter answers; it answers no other.
constexpr DWORD MACSA = 35;
constexpr DWORD DATA_MODE_MESSAGE_FILE = 2;
constexpr WORD DIRECT_MODE_FLAG = 2;      // settings flag: the driver sends the coder's frames itself
constexpr WORD SELECT_AFTER_TRANSFER = 1;  // settings mode: select the message after its transfer

constexpr DWORD BLOCK_SIZE = 2048;  // the coder acknowledges each block of the file
constexpr DWORD JOB_SIZE_OVERHEAD = 12;  // the job's bytes that are not the file
// A status reply counts as complete at 53 bytes; StartExchange and StepStatus both wait for that
// count.
constexpr size_t STATUS_REPLY_MINIMUM = 53;
constexpr size_t MESSAGE_NAME_LIMIT = 16;  // a name this long carries no terminating zero
// The block a transfer reads the status into is marked with 1 in this reserved word.
constexpr size_t TRANSFER_STATUS_MARK = 260;
// The mark word must lie wholly in the reserved bytes before the printer name, so setting it
// overwrites no reported field.
static_assert(TRANSFER_STATUS_MARK >= offsetof(TPrinterStatus, abReserved3) &&
              TRANSFER_STATUS_MARK + sizeof(WORD) <= offsetof(TPrinterStatus, wszPrinterName));

// Status codes that the transfer writes into m_StatusCopy; FINAL_DONE and FINAL_REPEAT are result
// codes in the final command's reply.
constexpr SHORT TRANSFER_FAILED = 10001;
constexpr SHORT FINAL_DONE = -15;
constexpr SHORT FINAL_REPEAT = 2120;  // the coder is not ready for the final command yet
constexpr SHORT FINAL_REPEAT_STATUS = 104;

// Error codes of the status record.
constexpr WORD ERROR_NONE = 0;
// The error code whose cause is the bit field dwBits; DecodeStatus maps it to 100 plus the number
// of the lowest raised bit.
constexpr WORD ERROR_BITS = 2120;
constexpr WORD ERROR_3086 = 3086;
// The highest printer state that DecodeStatus maps: state s becomes 1001 + s, so states 0 to 3
// give 1001 to 1004.
constexpr BYTE LAST_STATE = 3;
// The coder's unknown error (its code 65535) shows as 10002, and so does any error code or state
// the coder's table does not list.
constexpr SHORT UNKNOWN_ERROR_STATUS = 10002;

// Each SendToPrinter call in data mode 2 runs the step of the current state. The paired select,
// clock and final states record whether the final command leads back to direct passing.
enum ETransferState : DWORD {
  TRANSFER_START = 0,
  TRANSFER_HEADER = 1,
  TRANSFER_STATUS = 2,
  TRANSFER_DATA = 3,
  TRANSFER_END_QUERY = 4,
  TRANSFER_SELECT = 5,         // after a transfer
  TRANSFER_SELECT_DIRECT = 6,  // in direct mode, when the coder shows another message
  TRANSFER_CLOCK = 7,
  TRANSFER_CLOCK_DIRECT = 8,
  TRANSFER_FINAL = 9,
  TRANSFER_FINAL_DIRECT = 10,
  TRANSFER_DIRECT = 11,
};

// Which part of a 2048-byte block the next send is.
enum EChunkType : DWORD {
  CHUNK_WHOLE = 0,    // a whole block, or the last part of the file
  CHUNK_FIRST = 1,    // the first part of a block, from a buffer that held less than a block
  CHUNK_REST = 2,     // the rest of that block, from the buffers that follow
};

// The length byte counts the bytes between it and ETX: here 'p' and 0, so 2. The header, select,
// clock and final frames follow the same rule.
const char STATUS_REQUEST[] = {STX, 0x02, 'p', 0x00, ETX};
const char DIRECT_STATUS_REQUEST[] = {STX, 0x04, 'p', 0x01, 0x00, 0x00, ETX};
const char DIRECT_COMMAND_HEAD[] = {STX, 0x04, 'A', 0x01};
// The end query and its reply are both 9 bytes long; the reply's result code sits at byte 4.
const char END_QUERY[] = {STX, 0x06, char(0x81), 0x00, 0x00, 0x00, 0x00, 0x00, ETX};

// Sets both the first native code and the status code, the fields that RequestStatus copies out as
// the status.
void SetFirstStatus(TPrinterStatus& status, SHORT nCode) {
  status.anNativeCodes[0] = nCode;
  status.nStatusCode = nCode;
}

template <size_t N>
std::string Bytes(const char (&ab)[N]) {
  return std::string(ab, N);
}

// Appends the value's four bytes in host order, which is little-endian on Windows; the file size
// and the clock fields are sent this way.
void AppendDword(std::string& strFrame, DWORD dwValue) {
  strFrame.append(reinterpret_cast<const char*>(&dwValue), sizeof(dwValue));
}

bool HoldsAt(const BYTE* pData, DWORD cbData, int64_t nPos, const char* pBytes, size_t cbBytes) {
  return CByteView(pData, cbData).Equals(nPos, pBytes, cbBytes);
}

}  // namespace

// Count waits for nLength bytes, and Marker for the exact bytes of strStart. Pattern waits for a
// frame of nLength bytes that starts with strStart and ends with strSuffix.
struct TMacsaPrinterHandlerClass::TReplyRule {
  enum EKind { Count, Marker, Pattern } eKind;
  std::string strStart;  // the marker, or the pattern's prefix
  std::string strSuffix;
  int nLength;  // the byte count, or the pattern's total length
};

TMacsaPrinterHandlerClass::TMacsaPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  SetParseHandler(std::make_unique<TParseHandlerMacsa>());
  m_StatusCopy.nStatusCode = STATUS_CODE_IN_PROGRESS;
}

DWORD TMacsaPrinterHandlerClass::OnStartDocument() {
  Communicator();
  return TDirectQueryHandlerClass::OnStartDocument();
}

BOOL TMacsaPrinterHandlerClass::EndDocument() {
  // The next job's first data-mode call starts again with the status step or with direct mode.
  m_dwTransferState = TRANSFER_START;
  return TDirectQueryHandlerClass::EndDocument();
}

bool TMacsaPrinterHandlerClass::AbandonExchanges() {
  m_dwTransferState = TRANSFER_START;
  m_StatusCopy.nStatusCode = STATUS_CODE_IN_PROGRESS;
  return TDirectQueryHandlerClass::AbandonExchanges();
}

DWORD TMacsaPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                                      DWORD dwVersion) {
  // Only type 35 is queried; any other type gets no-answer and result 0 without touching the port.
  if (dwBiDirType != MACSA) {
    *pStatusWord = static_cast<DWORD>(STATUS_CODE_NO_ANSWER);
    return 0;
  }
  return TDirectQueryHandlerClass::GetStatusFromPrinter(pStatusWord, pStatus, dwBiDirType, dwVersion);
}

DWORD TMacsaPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD*, BYTE, DWORD* pdwResult) {
  // Only the status code, the native codes and the levels are copied; the caller's other fields
  // are left as they are.
  pStatus->nStatusCode = m_StatusCopy.nStatusCode;
  memcpy(pStatus->anNativeCodes, m_StatusCopy.anNativeCodes, sizeof(pStatus->anNativeCodes));
  memcpy(pStatus->awLevels, m_StatusCopy.awLevels, sizeof(pStatus->awLevels));
  if (pdwResult) *pdwResult = 1;
  return 1;
}

DWORD TMacsaPrinterHandlerClass::OnCallFunction(DWORD, DWORD dwParameter, DWORD, DWORD*, DWORD* pdwHandled) {
  *pdwHandled = 0;
  // The markers' ids: 1 settings record, 2 job information (a message file follows), 3 status
  // request, 4 back to plain sending.
  if (dwParameter >= 1 && dwParameter <= 3) m_dwDataMode = dwParameter;
  // Parameter 4 ends data mode 2, so later buffers go out unchanged; any other value outside 1 to
  // 3 leaves the mode as it is.
  if (dwParameter == 4) m_dwDataMode = 0;
  return 1;
}

void TMacsaPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
  // The reply is read by count and is complete once 53 bytes have arrived.
  communicator.Reader().SetResponseMarkers(nullptr, STATUS_REPLY_MINIMUM, nullptr, 0, FRAME_BYTE_COUNT);
}

DWORD TMacsaPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  std::string strReply;
  switch (StepExchange(pStatus, strReply)) {
    case EExchangeStep::Waiting:
      return 1;
    case EExchangeStep::Reply:
      // A reply that DecodeStatus rejects (no leading STX) is reported as not reached; either way
      // the poll is over and answers 0.
      if (DecodeStatus(strReply, *pStatus))
        dwDone = 1;
      else
        WriteNotReached(*pStatus);
      return 0;
    default:
      return 0;
  }
}

bool TMacsaPrinterHandlerClass::DecodeStatus(const std::string& strReply, TPrinterStatus& status) {
  // Every frame of the coder starts with STX: other bytes are noise or an echo, no status.
  if (strReply.empty() || strReply[0] != STX) return false;
  // The coder's reply is complete at 53 bytes, before the bit field: fields it does not hold read as 0.
  TMacsaStatusRecord record{};
  // A 53-byte reply puts 39 bytes into the 44-byte record, so dwBits at offset 40 stays 0. A reply
  // of 14 bytes or fewer copies nothing and reads as error 0, state 0, which gives 1001.
  if (strReply.size() > TMacsaStatusRecord::REPLY_OFFSET)
    memcpy(&record, strReply.data() + TMacsaStatusRecord::REPLY_OFFSET,
           std::min(sizeof(record), strReply.size() - TMacsaStatusRecord::REPLY_OFFSET));
  SHORT nFirst = UNKNOWN_ERROR_STATUS;
  // For example, error 0 with state 2 gives 1003, while state 7 keeps 10002.
  if (record.wError == ERROR_NONE) {
    if (record.nState <= LAST_STATE) nFirst = static_cast<SHORT>(1001 + record.nState);
  } else if (record.wError == ERROR_BITS) {
    // The lowest raised bit, counted from 1.
    nFirst = 100;
    // Bits 0x0C give 103, since bit 3 is the lowest raised; no raised bit leaves 100.
    for (SHORT nBit = 1; nBit <= 32; ++nBit)
      if (record.dwBits & (1u << (nBit - 1))) {
        nFirst = static_cast<SHORT>(100 + nBit);
        break;
      }
  } else if (record.wError == ERROR_3086) {
    nFirst = 120;
  }
  SetFirstStatus(status, nFirst);
  // Each 32-bit level keeps only its low 16 bits in its WORD slot.
  status.awLevels[4] = static_cast<WORD>(record.dwLevel4);
  status.awLevels[5] = static_cast<WORD>(record.dwLevel5);
  status.awLevels[6] = static_cast<WORD>(record.dwLevel6);
  status.awLevels[7] = static_cast<WORD>(record.dwLevel7);
  return true;
}

std::string TMacsaPrinterHandlerClass::MakeMessageFileName(const std::string& strDocumentName) {
  // strchr also finds the terminating zero, so a zero byte inside the document name is dropped
  // too.
  static const char FORBIDDEN[] = "\\/%:*?\"<>|";
  std::string strName;
  for (char ch : strDocumentName) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (!strchr(FORBIDDEN, ch)) strName += ch;
  }
  // For "Label.Test.prn": lower case and cut to "label.test.p", then cut at the first '.' to
  // "label", giving "label.xml" plus a zero, 10 bytes. A name without '.' is kept whole, since
  // find returns npos.
  strName = strName.substr(0, 12);
  strName = strName.substr(0, strName.find('.'));
  strName += ".xml";
  // Only a name of 12 characters reaches 16 with ".xml", so only that name goes without the zero.
  if (strName.size() < MESSAGE_NAME_LIMIT) strName += '\0';
  return strName;
}

void TMacsaPrinterHandlerClass::MarkTransferFailed() { SetFirstStatus(m_StatusCopy, TRANSFER_FAILED); }

DWORD TMacsaPrinterHandlerClass::Exchange(const std::string& strFrame, const TReplyRule& reply) {
  CPortCommunicator& communicator = Communicator();
  // The frame and the reply rule count only when no exchange is under way. A call that continues
  // an exchange may therefore pass an empty frame, as StepHeader and StepClock do.
  if (!IsExchangeUnderWay()) {
    communicator.Reset();  // a half-started exchange is dropped, never queued twice
    communicator.Writer().Init(strFrame.data(), static_cast<DWORD>(strFrame.size()));
    CPortReader& reader = communicator.Reader();
    switch (reply.eKind) {
      case TReplyRule::Count:
        reader.SetResponseMarkers(nullptr, reply.nLength, nullptr, 0, FRAME_BYTE_COUNT);
        break;
      case TReplyRule::Marker:
        reader.SetResponseMarkers(reply.strStart.data(), static_cast<int>(reply.strStart.size()), nullptr, 0,
                                  FRAME_TERMINATOR);
        break;
      case TReplyRule::Pattern:
        reader.SetResponsePattern(reply.strStart.data(), static_cast<int>(reply.strStart.size()),
                                  reply.strSuffix.data(), static_cast<int>(reply.strSuffix.size()), reply.nLength);
        break;
    }
  }
  // One write and read pass; while it answers COMM_IN_PROGRESS, the step runs again on the next
  // offer.
  return communicator.SendRead();
}

SHORT TMacsaPrinterHandlerClass::ResultCode() {
  const std::string strFrame = Communicator().GetResponse(true);
  // Byte 4 follows STX, the length, the command and a zero byte; the result is read there as a
  // SHORT.
  return CByteView(strFrame.data(), strFrame.size()).Read<SHORT>(4);
}

bool TMacsaPrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                              DWORD dwPauseMs, TSharedProgress* pProgress) {
  *pcbWritten = 0;
  // Outside data mode 2, the core's own sending applies, whatever the transfer state.
  if (m_dwDataMode != DATA_MODE_MESSAGE_FILE)
    return TDirectQueryHandlerClass::SendToPrinter(pData, cbData, pcbWritten, dwEmptyWriteLimit, dwPauseMs, pProgress);
  switch (m_dwTransferState) {
    case TRANSFER_START:
      // This call takes nothing: *pcbWritten stays 0, so the same buffer comes back for the status
      // step or the direct step.
      m_dwTransferState = (m_wSettingsFlags & DIRECT_MODE_FLAG) ? TRANSFER_DIRECT : TRANSFER_STATUS;
      return true;
    case TRANSFER_STATUS:
      return StepStatus();
    case TRANSFER_HEADER:
      return StepHeader(cbData, pcbWritten);
    case TRANSFER_DATA:
      return StepData(pData, cbData, pcbWritten);
    case TRANSFER_END_QUERY:
      return StepEndQuery(cbData, pcbWritten);
    case TRANSFER_SELECT:
    case TRANSFER_SELECT_DIRECT:
      return StepSelect(cbData, pcbWritten);
    case TRANSFER_CLOCK:
    case TRANSFER_CLOCK_DIRECT:
      return StepClock(cbData, pcbWritten);
    case TRANSFER_FINAL:
    case TRANSFER_FINAL_DIRECT:
      return StepFinal(cbData, pcbWritten);
    case TRANSFER_DIRECT:
      return StepDirect(pData, cbData, pcbWritten);
    default:
      return false;
  }
}

bool TMacsaPrinterHandlerClass::StepStatus() {
  // The status step never stops the transfer: without a status the header follows all the same.
  const DWORD dwResult = Exchange(Bytes(STATUS_REQUEST), {TReplyRule::Count, {}, {}, STATUS_REPLY_MINIMUM});
  // A fresh block, sized and marked with 1 at byte 260 as a reading taken by a transfer.
  TPrinterStatus status{};
  status.cbSize = PRINTER_STATUS_SIZE;
  const WORD wOne = 1;
  memcpy(reinterpret_cast<BYTE*>(&status) + TRANSFER_STATUS_MARK, &wOne, sizeof(wOne));
  // On success the whole block, mark included, replaces m_StatusCopy. A pending, failed or non-STX
  // reply drops the unanswered exchange before the header step and reports 10001.
  if (dwResult == COMM_COMPLETE && DecodeStatus(Communicator().GetResponse(false), status)) {
    m_StatusCopy = status;
  } else {
    Communicator().Reset();
    MarkTransferFailed();
  }
  m_dwTransferState = TRANSFER_HEADER;
  return true;
}

bool TMacsaPrinterHandlerClass::StepHeader(DWORD cbData, DWORD* pcbWritten) {
  std::string strFrame;
  if (!IsExchangeUnderWay()) {
    // The file is this buffer when the spooler does not know the job's size; else the job's size
    // less what is not the file, counted from this buffer on.
    std::vector<BYTE> vecJob(65535);
    DWORD cbNeeded = 0;
    DWORD dwJobSize = 0;
    if (m_pSystem->GetJob(m_hPrinter, m_dwJobId, 2, vecJob.data(), static_cast<DWORD>(vecJob.size()), &cbNeeded))
      dwJobSize = reinterpret_cast<const JOB_INFO_2W*>(vecJob.data())->Size;
    m_dwFileSize = dwJobSize != 0 ? dwJobSize - JOB_SIZE_OVERHEAD + cbData : cbData;
    const std::string strName = MessageName();
    // The length byte is the name plus 10: 'a', a zero, the 4-byte size and 4 fixed bytes.
    // "label.xml" with its zero gives 20.
    strFrame = {STX, static_cast<char>(strName.size() + 10), 'a', 0x00};
    AppendDword(strFrame, m_dwFileSize);
    strFrame += std::string("\x00\x0F\x0F\x00", 4) + strName + ETX;
  }
  // The reply ends with the 5-byte frame STX, 2, 'a', 0, ETX; any other result goes to
  // GoOnWithoutReply.
  const DWORD dwResult = Exchange(strFrame, {TReplyRule::Marker, std::string("\x02\x02" "a\x00\x03", 5), {}, 0});
  if (dwResult != COMM_COMPLETE) return GoOnWithoutReply(dwResult, cbData, pcbWritten);
  // This buffer is not taken, so the data step receives it, starting with nothing sent, a fresh
  // block and no acknowledgement pending.
  m_dwTransferState = TRANSFER_DATA;
  m_dwBytesSent = 0;
  m_dwChunkType = CHUNK_WHOLE;
  m_dwRemainder = 0;
  m_dwAckWait = 0;
  return true;
}

bool TMacsaPrinterHandlerClass::StepData(LPBYTE pData, DWORD cbData, DWORD* pcbWritten) {
  CPortCommunicator& communicator = Communicator();
  for (bool bAgain = true; bAgain;) {
    bAgain = false;
    if (m_dwAckWait == 0) {
      if (!communicator.Writer().IsPending()) {
        // Bytes of the file not yet sent; the min keeps this at 0 rather than wrapping if the
        // count passes the file size.
        const DWORD dwLeft = m_dwFileSize - std::min(m_dwBytesSent, m_dwFileSize);
        DWORD dwCount = BLOCK_SIZE;
        // A buffer that holds a full block sends 2048 bytes and then waits for an acknowledgement.
        // A shorter buffer, or the file's last part, starts a split block whose first part is
        // counted in m_dwRemainder.
        if (m_dwChunkType == CHUNK_WHOLE) {
          const DWORD k = std::min(dwLeft, cbData);
          if (k < BLOCK_SIZE) {
            m_dwRemainder = k;
            m_dwChunkType = CHUNK_FIRST;
            dwCount = k;
          }
        } else if (m_dwChunkType == CHUNK_FIRST) {
          ThrowException("MACSA_CHUNK_TYPE_SPOOLER : We should not be here. Error in the way we hande spooler data. ",
                         __FILE__, __LINE__, "TMacsaPrinterHandlerClass::SendToPrinter");
        } else {
          // The rest of the block, as far as this buffer and the file hold it.
          dwCount = std::min({BLOCK_SIZE - m_dwRemainder, cbData, dwLeft});
        }
        // Nothing to send (an empty buffer or a complete file), so the call takes nothing.
        if (dwCount == 0) return true;
        // The part always starts at pData, because the core offers the untaken rest of its buffer
        // again.
        communicator.Writer().Init(pData, dwCount);
      }
      DWORD cbSent = 0;
      switch (communicator.Send(&cbSent)) {
        case COMM_IN_PROGRESS:
          // A send still under way counts as failed in the reported status, yet the step answers
          // true so the pending write continues on the next offer.
          MarkTransferFailed();
          return true;
        case COMM_COMPLETE:
          m_dwBytesSent += cbSent;
          *pcbWritten = cbSent;
          m_dwAckWait = 1;
          // After a first part that does not end the file, no acknowledgement is read: the block's
          // rest comes first.
          if (m_dwBytesSent < m_dwFileSize && m_dwChunkType == CHUNK_FIRST) {
            m_dwAckWait = 0;  // no acknowledgement after the first part of a block
            m_dwChunkType = CHUNK_REST;
          } else if (m_dwChunkType == CHUNK_REST) {
            m_dwRemainder += cbSent;
            // A block still short of 2048 bytes after this rest, with file bytes left, waits for
            // more data before its acknowledgement.
            if (m_dwRemainder < BLOCK_SIZE && m_dwBytesSent < m_dwFileSize) m_dwAckWait = 0;
          }
          // Once the file's last bytes are out, the loop goes on at once to read their
          // acknowledgement in this same call.
          if (m_dwBytesSent >= m_dwFileSize) bAgain = true;
          if (!bAgain) return true;
          break;
        default:
          *pcbWritten = 0;
          // A failed send drops the transfer; the next data-mode call starts again from the status
          // or direct step.
          m_dwTransferState = TRANSFER_START;
          MarkTransferFailed();
          return false;
      }
    } else {
      static const char ACK_PREFIX[] = {STX, 0x06, char(0x81), 0x00};
      // The reader is armed once for each acknowledgement, a 9-byte frame; later passes continue
      // the same read.
      if (!communicator.Reader().IsArmed())
        communicator.Reader().SetResponsePattern(ACK_PREFIX, sizeof(ACK_PREFIX), &ETX, 1, 9);
      switch (communicator.Read()) {
        case COMM_IN_PROGRESS:
          MarkTransferFailed();
          return true;
        case COMM_COMPLETE:
          m_dwAckWait = 0;
          if (m_dwBytesSent < m_dwFileSize) {
            // The acknowledgement closes a block that was assembled across buffers, so the next
            // block starts whole again.
            if (m_dwChunkType == CHUNK_REST) m_dwChunkType = CHUNK_WHOLE;
          } else {
            // The last part is taken once the end query has been answered.
            m_dwTransferState = TRANSFER_END_QUERY;
            *pcbWritten = 0;
            bAgain = false;
          }
          return true;
        default:
          *pcbWritten = 0;
          m_dwTransferState = TRANSFER_START;
          MarkTransferFailed();
          return false;
      }
    }
  }
  return true;
}

bool TMacsaPrinterHandlerClass::StepEndQuery(DWORD cbData, DWORD* pcbWritten) {
  static const char PREFIX[] = {STX, 0x06, char(0x81), 0x00};
  // The 9-byte reply runs from STX, 6, 0x81, 0 to ETX; a result code of 0 means the coder took the
  // file.
  switch (Exchange(Bytes(END_QUERY), {TReplyRule::Pattern, Bytes(PREFIX), std::string(1, ETX), 9})) {
    case COMM_IN_PROGRESS:
      MarkTransferFailed();
      return true;
    case COMM_COMPLETE:
      // A non-zero result ends the transfer and drops the buffer without selecting the message.
      if (ResultCode() != 0) {
        *pcbWritten = cbData;
        m_dwTransferState = TRANSFER_START;
        return false;
      }
      // In settings mode 1 the buffer stays untaken and the select step receives it; otherwise the
      // transfer ends here.
      if (m_wSettingsMode == SELECT_AFTER_TRANSFER) {
        m_dwTransferState = TRANSFER_SELECT;
      } else {
        *pcbWritten = cbData;
        m_dwTransferState = TRANSFER_START;
      }
      return true;
    default:
      *pcbWritten = cbData;
      m_dwTransferState = TRANSFER_START;
      MarkTransferFailed();
      return false;
  }
}

bool TMacsaPrinterHandlerClass::StepSelect(DWORD cbData, DWORD* pcbWritten) {
  const std::string strName = MessageName();
  // The length byte is the name plus 2, for 'W' and its zero byte.
  const std::string strFrame = std::string{STX, static_cast<char>(strName.size() + 2), 'W', 0x00} + strName + ETX;
  const DWORD dwResult = Exchange(strFrame, {TReplyRule::Marker, std::string("\x02\x02" "W\x00\x03", 5), {}, 0});
  if (dwResult != COMM_COMPLETE) return GoOnWithoutReply(dwResult, cbData, pcbWritten);
  // The direct branch keeps its own states, so its final command leads back to direct passing.
  m_dwTransferState = m_dwTransferState == TRANSFER_SELECT ? TRANSFER_CLOCK : TRANSFER_CLOCK_DIRECT;
  return true;
}

bool TMacsaPrinterHandlerClass::StepClock(DWORD cbData, DWORD* pcbWritten) {
  std::string strFrame;
  // The time is read and the frame built only when the exchange starts; continuing passes send the
  // frame that is already queued.
  if (!IsExchangeUnderWay()) {
    SYSTEMTIME now{};
    m_pSystem->GetLocalTime(&now);
    // 0x1E is 30: '9', a zero byte and seven 4-byte fields, in the order day, month, year, a zero
    // field, hour, minute, second.
    strFrame = {STX, 0x1E, '9', 0x00};
    for (DWORD dwValue : {DWORD(now.wDay), DWORD(now.wMonth), DWORD(now.wYear), DWORD(0), DWORD(now.wHour),
                          DWORD(now.wMinute), DWORD(now.wSecond)})
      AppendDword(strFrame, dwValue);
    strFrame += ETX;
  }
  const DWORD dwResult =
      Exchange(strFrame, {TReplyRule::Marker, std::string("\x02\x06" "9\x00\x00\x00\x00\x00\x03", 9), {}, 0});
  if (dwResult != COMM_COMPLETE) return GoOnWithoutReply(dwResult, cbData, pcbWritten);
  m_dwTransferState = m_dwTransferState == TRANSFER_CLOCK ? TRANSFER_FINAL : TRANSFER_FINAL_DIRECT;
  return true;
}

bool TMacsaPrinterHandlerClass::GoOnWithoutReply(DWORD dwResult, DWORD cbData, DWORD* pcbWritten) {
  if (dwResult == COMM_IN_PROGRESS) {
    MarkTransferFailed();
    return true;
  }
  // Any other result takes nothing and leaves the reported status as it was, answering false.
  if (dwResult == COMM_SEND_FAILED || dwResult == COMM_READ_FAILED) {
    *pcbWritten = cbData;  // the buffer is dropped
    MarkTransferFailed();
  }
  return false;
}

bool TMacsaPrinterHandlerClass::StepFinal(DWORD cbData, DWORD* pcbWritten) {
  static const char PREFIX[] = {STX, 0x06, '-', 0x00};
  const std::string strName = MessageName();
  // The length byte is the name plus 14, for '-' and 13 zero bytes.
  const std::string strFrame =
      std::string{STX, static_cast<char>(strName.size() + 14), '-'} + std::string(13, '\0') + strName + ETX;
  switch (Exchange(strFrame, {TReplyRule::Pattern, Bytes(PREFIX), std::string(1, ETX), 9})) {
    case COMM_IN_PROGRESS:
      // Unlike the other steps, a pending final command does not mark the transfer failed.
      return true;
    case COMM_COMPLETE:
      switch (ResultCode()) {
        case FINAL_DONE:
          // In direct mode, the status request that led here stays untaken: it goes out again and
          // is taken once the reply names this message.
          if (m_dwTransferState == TRANSFER_FINAL_DIRECT) {
            m_dwTransferState = TRANSFER_DIRECT;
          } else {
            *pcbWritten = cbData;
            m_dwTransferState = TRANSFER_START;
          }
          return true;
        case FINAL_REPEAT:
          // Shown as 104; the command goes out again with the next offer.
          SetFirstStatus(m_StatusCopy, FINAL_REPEAT_STATUS);
          // The state and the buffer stay as they are, so the next offer repeats the final
          // command.
          return false;
        default:
          *pcbWritten = cbData;
          m_dwTransferState = TRANSFER_START;
          return false;
      }
    default:
      *pcbWritten = cbData;
      m_dwTransferState = TRANSFER_START;
      return false;
  }
}

bool TMacsaPrinterHandlerClass::StepDirect(LPBYTE pData, DWORD cbData, DWORD* pcbWritten) {
  // The driver's frames pass through; its status requests and 'A' commands are answered by the
  // coder, and those answers are read here.
  enum class EKind { Plain, Command, Status };
  EKind eKind = EKind::Plain;
  DWORD dwCount = cbData;
  // The scan stops at the first status request or whole 'A' command. Bytes before it go out first
  // as plain data, so such a frame is handled only when it opens the buffer.
  for (int64_t nPos = 0; nPos + 5 <= int64_t(cbData); ++nPos) {
    if (nPos + 8 <= int64_t(cbData) &&
        HoldsAt(pData, cbData, nPos, DIRECT_STATUS_REQUEST, sizeof(DIRECT_STATUS_REQUEST))) {
      eKind = nPos == 0 ? EKind::Status : EKind::Plain;
      dwCount = nPos == 0 ? sizeof(DIRECT_STATUS_REQUEST) : DWORD(nPos);
      break;
    }
    if (!HoldsAt(pData, cbData, nPos, DIRECT_COMMAND_HEAD, sizeof(DIRECT_COMMAND_HEAD))) continue;
    // A command this buffer does not hold whole goes out as plain data.
    const CByteView command(pData + nPos, cbData - nPos);
    WORD wLength = 0;
    // A command's total size is its 16-bit length at byte 4 plus 7, so a length of 3 gives 10
    // bytes. If the buffer holds fewer bytes from here, the command is left to plain sending.
    if (!command.TryRead(4, wLength) || uint64_t(wLength) + 7 > uint64_t(cbData - nPos)) continue;
    eKind = nPos == 0 ? EKind::Command : EKind::Plain;
    dwCount = nPos == 0 ? DWORD(wLength) + 7 : DWORD(nPos);
    break;
  }

  CPortCommunicator& communicator = Communicator();
  const bool bNoExchange =
      eKind == EKind::Plain ? !communicator.Writer().IsPending() : !IsExchangeUnderWay();
  if (bNoExchange) {
    communicator.Reset();
    communicator.Writer().Init(pData, dwCount);
    if (eKind == EKind::Command) {
      static const char PREFIX[] = {STX, 0x04, 'A', 0x01, 0x01, 0x00};
      // A command's reply is 8 bytes from this prefix to ETX; a status reply is 79 bytes.
      communicator.Reader().SetResponsePattern(PREFIX, sizeof(PREFIX), &ETX, 1, 8);
    } else if (eKind == EKind::Status) {
      static const char PREFIX[] = {STX, 0x04, 'p', 0x01};
      communicator.Reader().SetResponsePattern(PREFIX, sizeof(PREFIX), &ETX, 1, 79);
    }
  }

  if (eKind == EKind::Plain) {
    switch (communicator.Send(nullptr)) {
      case COMM_IN_PROGRESS:
        return true;
      case COMM_COMPLETE:
        *pcbWritten = dwCount;
        // Once the whole buffer is taken, the state returns to start, and the next offer chooses
        // direct mode again without taking data.
        if (dwCount >= cbData) m_dwTransferState = TRANSFER_START;
        return true;
      default:
        *pcbWritten = dwCount;
        return false;
    }
  }
  const DWORD dwResult = communicator.SendRead();
  if (dwResult == COMM_IN_PROGRESS) return true;
  if (dwResult != COMM_COMPLETE) {
    *pcbWritten = eKind == EKind::Status ? sizeof(DIRECT_STATUS_REQUEST) : dwCount;
    return false;
  }
  if (eKind == EKind::Command) {
    *pcbWritten = dwCount;
    if (dwCount >= cbData) m_dwTransferState = TRANSFER_START;
    return true;
  }
  // The message the coder shows: 16 bytes at 46 behind the reply's head; a reply too short for
  // them names none.
  const std::string strReply = communicator.GetResponse(false);
  static const char REPLY_HEAD[] = {STX, 0x04, 'p', 0x01};
  const size_t nHead = strReply.size() >= 4 ? strReply.find(std::string(REPLY_HEAD, 4)) : std::string::npos;
  // A head that is not found, or one that ends the reply, counts as at 0. A 79-byte reply with its
  // head at 0 shows bytes 46 to 61; one with its head at 20 is too short and names no message.
  const size_t m = nHead == std::string::npos || nHead >= strReply.size() - 4 ? 0 : nHead;
  std::string strShown;
  if (m + 62 <= strReply.size()) strShown = strReply.substr(m + 46, 16);
  // Cutting at the first zero on both sides compares the names without padding or the terminating
  // zero.
  strShown = strShown.c_str();
  // A match takes the 7-byte request; a mismatch leaves it untaken, so it is sent again after the
  // selection.
  if (strShown == MessageName().c_str()) {
    *pcbWritten = sizeof(DIRECT_STATUS_REQUEST);
  } else {
    m_dwTransferState = TRANSFER_SELECT_DIRECT;  // select, clock and final command, then back here
  }
  return true;
}
