#include "THitachiPrinterHandlerClass.h"

#include "BiDirType.h"
#include "System.h"
#include "TParseHandlerHitachi.h"

#include <algorithm>
#include <iterator>

namespace {

// Read input registers: transaction 0, protocol 0, length 6, unit 1, function 4, from register
// 80 (0x50), 13 registers.
const BYTE STATUS_REQUEST[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x50, 0x00, 0x0D};
constexpr int STATUS_REPLY_LENGTH = 35;  // 7-byte header, function, byte count, 26 data bytes
constexpr size_t FIRST_REGISTER = 9;
// What the coder's reply to the request begins with: the request's transaction, protocol and unit,
// the length of what follows them (unit, function, byte count and the 26 register bytes), the
// function and the byte count.
const BYTE STATUS_REPLY_HEAD[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x01, 0x04, 0x1A};
static_assert(sizeof(STATUS_REPLY_HEAD) == FIRST_REGISTER);
// Where the registers go: the status numbers 10 to 12 and the eight levels; 2 and 4 are not used.
constexpr size_t REGISTER_NUMBER_10 = 0, REGISTER_NUMBER_11 = 1, REGISTER_NUMBER_12 = 3, REGISTER_FIRST_LEVEL = 5;

constexpr DWORD MODBUS_HEADER = 6;  // transaction, protocol, length: the length counts what follows
constexpr size_t MODBUS_FUNCTION = 7;
constexpr BYTE WRITE_SINGLE_REGISTER = 0x06, WRITE_MULTIPLE_REGISTERS = 0x10;
constexpr BYTE ACK_BYTE = 0x06;
constexpr DWORD FIRST_PAUSE_MS = 10, PAUSE_STEP_MS = 30;

WORD Register(const std::string& strReply, size_t nRegister) {
  const size_t nAt = FIRST_REGISTER + 2 * nRegister;
  return static_cast<WORD>((static_cast<BYTE>(strReply[nAt]) << 8) | static_cast<BYTE>(strReply[nAt + 1]));
}

}  // namespace

THitachiPrinterHandlerClass::THitachiPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  SetParseHandler(std::make_unique<TParseHandlerHitachi>());
}

void THitachiPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST));
  communicator.Reader().SetResponseMarkers(nullptr, STATUS_REPLY_LENGTH, nullptr, 0, FRAME_BYTE_COUNT);
}

DWORD THitachiPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  dwDone = 1;
  // The serial protocol has no status query: nothing is asked, and the block stays as it was given.
  if (GetId() != BIDIR_TYPE_HITMOD) return 0;
  std::string strReply;
  const EExchangeStep eStep = StepExchange(pStatus, strReply);
  if (eStep == EExchangeStep::Waiting) return 1;
  if (eStep == EExchangeStep::Reply && !CopyRegisters(strReply, pStatus)) WriteNotReached(*pStatus);
  return 0;
}

bool THitachiPrinterHandlerClass::CopyRegisters(const std::string& strReply, TPrinterStatus* pStatus) {
  // Any 35 bytes complete the read: only the reply to the request, its header as the request's,
  // holds the registers. Another transaction's or unit's reply, or an exception, is none.
  if (strReply.size() < static_cast<size_t>(STATUS_REPLY_LENGTH) ||
      strReply.compare(0, sizeof(STATUS_REPLY_HEAD), reinterpret_cast<const char*>(STATUS_REPLY_HEAD),
                       sizeof(STATUS_REPLY_HEAD)) != 0)
    return false;
  pStatus->anNativeCodes[0] = 0;
  pStatus->anNativeCodes[9] = static_cast<SHORT>(Register(strReply, REGISTER_NUMBER_10));
  pStatus->anNativeCodes[10] = static_cast<SHORT>(Register(strReply, REGISTER_NUMBER_11));
  pStatus->anNativeCodes[11] = static_cast<SHORT>(Register(strReply, REGISTER_NUMBER_12));
  for (size_t i = 0; i < std::size(pStatus->awLevels); ++i)
    pStatus->awLevels[i] = Register(strReply, REGISTER_FIRST_LEVEL + i);
  pStatus->nStatusCode = 0;
  return true;
}

bool THitachiPrinterHandlerClass::ReadCommandAnswer(std::string& strAnswer) {
  const bool bModbus = GetId() == BIDIR_TYPE_HITMOD;
  DWORD cbExpected = bModbus ? MODBUS_HEADER : 1;
  BYTE abBuffer[CHECK_BUFFER_SIZE];
  DWORD cbReceived = 0;
  const DWORD dwStart = m_pSystem->GetTickCount();
  DWORD dwPause = FIRST_PAUSE_MS;
  for (DWORD dwReads = 0;
       dwReads < CHECK_READS && cbReceived < cbExpected && m_pSystem->GetTickCount() - dwStart < CHECK_MS;
       ++dwReads) {
    if (dwReads > 0) {
      m_pSystem->Sleep(dwPause);
      dwPause += PAUSE_STEP_MS;
    }
    // A reply split over several reads is gathered; the buffer bounds it.
    DWORD cbRead = 0;
    const DWORD cbFree = CHECK_BUFFER_SIZE - cbReceived;
    if (!m_pSystem->ReadPort(m_hPort, abBuffer + cbReceived, cbFree, &cbRead)) continue;
    cbReceived += std::min(cbRead, cbFree);
    if (bModbus && cbReceived >= MODBUS_HEADER) {
      cbExpected = ((DWORD{abBuffer[4]} << 8) | abBuffer[5]) + MODBUS_HEADER;
      if (cbExpected > CHECK_BUFFER_SIZE) return false;  // no reply of the printer is that long
    }
  }
  strAnswer.assign(reinterpret_cast<const char*>(abBuffer), cbReceived);
  return cbReceived >= cbExpected;
}

DWORD THitachiPrinterHandlerClass::RequestStatus(TPrinterStatus*, DWORD, DWORD* pdwActivity, BYTE nMode, DWORD*) {
  if (nMode != TParseHandlerHitachi::MODE_COMMAND_CHECK) return 1;
  const DWORD dwId = GetId();
  if (dwId != BIDIR_TYPE_HITACHI && dwId != BIDIR_TYPE_HITMOD) return 1;
  if (!IsBiDirPort(m_strPortName.c_str(), dwId)) return 1;
  std::string strAnswer;
  bool bPositive = ReadCommandAnswer(strAnswer);
  if (bPositive && dwId == BIDIR_TYPE_HITACHI) {
    bPositive = static_cast<BYTE>(strAnswer.back()) == ACK_BYTE;
  } else if (bPositive) {
    // The replies to the write functions; an exception reply has the function's high bit set.
    const BYTE nFunction = strAnswer.size() > MODBUS_FUNCTION ? static_cast<BYTE>(strAnswer[MODBUS_FUNCTION]) : 0;
    bPositive = nFunction == WRITE_SINGLE_REGISTER || nFunction == WRITE_MULTIPLE_REGISTERS;
  }
  if (!bPositive && pdwActivity) *pdwActivity = ACTIVITY_PRINTER_ERROR;
  return 1;
}
