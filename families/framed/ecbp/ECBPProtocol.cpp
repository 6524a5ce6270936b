/*
 * Frames and decodes ECBP replies on the port. CECBPPortReader::CustomCheckFunction gets the bytes
 * received so far and asks DecodeECBPReply, which builds a fresh decoder for the expected reply
 * kind. CEnhStatus::CheckReply tests the ACK, the command byte and the length before the
 * subclass's Decode reads the data part. The BCC and byte-sum helpers serve the printer handler,
 * which patches message download frames before it sends them.
 */
#include "ECBPProtocol.h"

#include "System.h"

#include <algorithm>
#include <memory>

namespace {

constexpr size_t HEADER = 4;  // ACK, command byte, data length
// These are offsets into the cartridge data part, behind the four header bytes: the serial number
// takes bytes 2 to 11 and the id bytes 16 to 21.
constexpr size_t SERIAL_AT = 2, SERIAL_SIZE = 10;
constexpr size_t MONTH_AT = 12, YEAR_AT = 13;
constexpr size_t ID_AT = 16, ID_SIZE = 6;

std::string Text(const BYTE* pData, size_t nAt, size_t nSize) {
  return std::string(reinterpret_cast<const char*>(pData) + nAt, nSize);
}

bool IsJobCommand(DWORD dwKind) {
  return dwKind >= ECBP_REPLY_FIRST_JOB_COMMAND && dwKind <= ECBP_REPLY_LAST_JOB_COMMAND;
}

}  // namespace

BYTE ECBPComputeBCC(const BYTE* pBuffer, size_t nLength) {
  BYTE byBCC = 0;
  for (size_t i = 0; i + 1 < nLength; ++i) byBCC ^= pBuffer[i];
  return byBCC;
}

uint32_t ECBPSumBytes(const BYTE* pBuffer, size_t nLength) {
  uint32_t nSum = 0;
  // This sums bytes 3 to nLength - 5, each sign-extended, so a byte 0xFF adds -1. For a 10-byte
  // buffer that means bytes 3, 4 and 5.
  for (size_t i = 3; i + 4 < nLength; ++i) nSum += static_cast<uint32_t>(static_cast<int8_t>(pBuffer[i]));
  return nSum;
}

DWORD CEnhStatus::CheckReply(const BYTE* pReply, size_t nLength) {
  if (nLength == 0) return ECBP_INCOMPLETE;
  if (pReply[0] != ACK) return ECBP_REFUSED;
  if (nLength < 2 || pReply[1] != m_byCommand || nLength < m_nMinLength) return ECBP_INCOMPLETE;
  m_wDataLength = GetNumValue<WORD>(pReply + 2);
  // The frame needs the header, the data and one BCC byte. For example, an alert reply with two
  // alerts has data length 5 and is complete at 4 + 5 + 1 = 10 bytes.
  if (nLength - HEADER < static_cast<size_t>(m_wDataLength) + 1) return ECBP_INCOMPLETE;
  // The data part handed on is the data without the BCC, as long as the header says.
  return Decode(pReply + HEADER, m_wDataLength) ? ECBP_COMPLETE : ECBP_REFUSED;
}

bool CECBPAlertResponse::Decode(const BYTE* pData, size_t nData) {
  if (nData < 1) return false;
  m_byCount = pData[0];
  // Each alert is a big-endian 16-bit code after the count byte, so a count of 3 needs at least 7
  // data bytes.
  if (nData < 1 + 2 * size_t{m_byCount}) return false;
  for (size_t i = 0; i < m_byCount; ++i) m_vecAlerts.push_back(GetNumValue<WORD>(pData + 1 + 2 * i));
  return true;
}

bool CECBPJobInfoResponse::Decode(const BYTE* pData, size_t nData) {
  // The name is everything after the first two data bytes. A shorter data part still decodes, with
  // an empty name.
  if (nData > 2) m_strJobName = Text(pData, 2, nData - 2);
  return true;
}

bool CECBPPrintCountResponse::Decode(const BYTE* pData, size_t nData) {
  if (nData < 4) return false;
  m_nPrintCount = GetNumValue<uint32_t>(pData);
  return true;
}

bool CECBPCartridgeResponse::Decode(const BYTE* pData, size_t nData) {
  // The layout behind the consumable id (texts and bytes nothing reads) makes 59 data bytes for
  // slot 0 and 54 for slot 1.
  if (nData < m_nMinLength) return false;
  m_strSerialNumber = Text(pData, SERIAL_AT, SERIAL_SIZE);
  m_byExpiryMonth = pData[MONTH_AT];
  m_byExpiryYear = pData[YEAR_AT];
  m_strConsumableId = Text(pData, ID_AT, ID_SIZE);
  return true;
}

bool DecodeECBPReply(const BYTE* pReply, size_t nLength, DWORD dwReplyKind) {
  std::unique_ptr<CEnhStatus> pDecoder;
  switch (dwReplyKind) {
    case ECBP_REPLY_ALERTS: pDecoder = std::make_unique<CECBPAlertResponse>(); break;
    case ECBP_REPLY_JOB_INFO: pDecoder = std::make_unique<CECBPJobInfoResponse>(); break;
    case ECBP_REPLY_PRINT_COUNT: pDecoder = std::make_unique<CECBPPrintCountResponse>(); break;
    case ECBP_REPLY_CARTRIDGE_0: pDecoder = std::make_unique<CECBPCartridgeResponse>(0); break;
    case ECBP_REPLY_CARTRIDGE_1: pDecoder = std::make_unique<CECBPCartridgeResponse>(1); break;
    // Kinds without a decoder, such as the job command answers, are complete as soon as any byte
    // has arrived.
    default: return true;
  }
  // A new decoder is built on each call, so every check decodes the whole buffer again from its
  // first byte.
  return pDecoder->CheckReply(pReply, nLength) == ECBP_COMPLETE;
}

bool CECBPPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) {
  const DWORD dwNow = m_pSystem->GetTickCount();
  // The tick of the last new data is updated only when the buffer has grown since the previous
  // call, and the quiet time is measured from that tick.
  if (m_nSeenLength < nReceived) m_dwLastDataTick = dwNow;
  const DWORD dwKind = static_cast<DWORD>(nExpectedState);
  bool bComplete = false;
  // For answers to 4002 and 4003, a lone byte completes only after m_dwQuietTime without new data.
  // With the default 10000 ms, a byte seen at tick 1000 completes on a call at tick 11000 or
  // later. Two or more bytes go to DecodeECBPReply, which accepts any bytes for these kinds.
  if (nReceived == 1 && (dwKind == 4002 || dwKind == 4003))
    bComplete = dwNow - m_dwLastDataTick >= m_dwQuietTime;
  else if (nReceived == 1 && IsJobCommand(dwKind))
    bComplete = true;
  else if (nReceived >= 1)
    bComplete = DecodeECBPReply(pBuffer, static_cast<size_t>(nReceived), dwKind);
  m_nFrameStart = 0;
  // A complete frame is the whole buffer. The seen length and the tick are reset so that the next
  // frame's quiet time starts afresh.
  if (bComplete) {
    m_nFrameEnd = nReceived;
    m_nSeenLength = -1;
    m_dwLastDataTick = 0xFFFFFFFF;
  } else {
    m_nFrameEnd = 0;
    m_nSeenLength = nReceived;
  }
  return bComplete;
}

CPortCommunicator* CreateECBPCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner) {
  return new CPortCommunicator(pSystem, hPort, 0, new CECBPPortReader(pSystem, hPort, pOwner), pOwner);
}

void ArmECBPReader(CPortCommunicator& communicator, DWORD dwReplyKind) {
  // FRAME_CUSTOM hands framing to CustomCheckFunction, which reads the reply kind back from the
  // expected state.
  communicator.Reader().m_nExpectedState = static_cast<int>(dwReplyKind);
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}
