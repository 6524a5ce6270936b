#include "TCOTPrinterHandlerClass.h"

#include "AsciiControl.h"
#include "ParseHandler.h"
#include "StatusBlockWriter.h"
#include "StatusCheck.h"
#include "System.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD REQUEST_RETRIES = 10;
constexpr DWORD REQUEST_PAUSE_MS = 10;
constexpr DWORD HANDSHAKE_PAUSE_MS = 100;
constexpr DWORD LAST_PAGE_PAUSE_MS = 50;
constexpr DWORD JOB_TEXT_INTERVAL_MS = 250;
constexpr DWORD PAYLOAD_LIMIT = 65536;
constexpr DWORD SEND_BUFFER_MINIMUM = 0x10000;
constexpr DWORD SEND_BUFFER_SIZE = 0x20000;
constexpr LONG STATUS_ERROR_LAST = 1999;  // 1 to 1999: the printer stopped
// The keep-alive is a data packet with a command the printer ignores.
const char KEEP_ALIVE_COMMAND[] = "~IGOFF;";

enum EHandshakeState : DWORD {
  HANDSHAKE_WAIT_BEL = 0,
  HANDSHAKE_ASK_INFO = 1,
  HANDSHAKE_WAIT_INFO = 2,
  HANDSHAKE_ASK_STATUS = 3,
  HANDSHAKE_WAIT_STATUS = 4,
  HANDSHAKE_ASK_BUFFER_SIZE = 5,
  HANDSHAKE_WAIT_BUFFER_SIZE = 6,
  HANDSHAKE_DONE = 7,
};

enum EXpp2Network : DWORD {
  NETWORK_CLEARING = 1,    // the buffer clear went out, its EM is awaited
  NETWORK_WAIT_STATUS = 2,  // the printer cleared its buffer, its status 0 is awaited
  NETWORK_READY = 3,
};

std::string DataPacket(const std::string& strData) {
  const DWORD cbData = static_cast<DWORD>(strData.size());
  std::string strPacket = {SOH, 'D'};
  strPacket.append(reinterpret_cast<const char*>(&cbData), sizeof(cbData));
  return strPacket + strData;
}

bool IsError(LONG nStatus) { return nStatus >= 1 && nStatus <= STATUS_ERROR_LAST; }

const wchar_t* StatusText(LONG nStatus) {
  static const wchar_t* const apszOffline[] = {
      L"Online",
      L"Offline, no error",
      L"Offline, no more Info",
      L"Offline, other error",
      L"Offline, paper end",
      L"Offline, paper jam",
      L"Offline, print station open",
      L"Offline, ribbon used up",
      L"Offline, ribbon jam",
      L"Offline, cover open",
      L"Offline, no toner",
      L"Offline, output tray full",
      L"Offline, buffer full(no more data accepted)",
      L"Offline, output tray full",
      L"Offline, cutter error",
      L"Offline, paper position error",
      L"Offline, for Slave printer",
      L"Offline, RFID error",
      L"Offline, Applicator error",
      L"Offline, TCP/IP error special",
  };
  static const wchar_t* const apszWarnings[] = {
      L"Ribbon nearly used up",
      L"Toner nearly used up",
      L"Paper stock nearly used up",
      L"Remove label(peel mode)",
  };
  if (nStatus >= 0 && nStatus < static_cast<LONG>(std::size(apszOffline))) return apszOffline[nStatus];
  if (nStatus >= 2000 && nStatus < 2000 + static_cast<LONG>(std::size(apszWarnings))) return apszWarnings[nStatus - 2000];
  return nullptr;
}

std::string Xpp1StateText(int nState) { return StateText(nState, {COT_XPP1_STATES(STATE_NAME)}); }
std::string Xpp2StateText(int nState) { return StateText(nState, {COT_XPP2_STATES(STATE_NAME)}); }

}  // namespace

TCOTPrinterHandlerClass::TCOTPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TPortHandlerClass(pPortState, pSystem, pContext) {
  m_dwKeepAliveTick = m_dwJobTextTick = m_pSystem->GetTickCount();
}

DWORD TCOTPrinterHandlerClass::MaximumPayload(LONG nBufferSize) {
  if (nBufferSize <= 0) return 0;
  const DWORD dwPayload = std::min<DWORD>(static_cast<DWORD>(nBufferSize - nBufferSize / 5), PAYLOAD_LIMIT);
  // A packet must carry its header and at least one byte of data.
  return dwPayload > PACKET_HEADER_SIZE ? dwPayload : 0;
}

std::string TCOTPrinterHandlerClass::RequestBytes(ERequest eRequest, LONG nPage) {
  switch (eRequest) {
    case SEND_INFO: return {ENQ, 'I'};
    case SEND_STATUS: return {ENQ, 'S'};
    case SEND_BUFFER_SIZE: return {ENQ, 'B'};
    case SEND_BUFFER_CLEAR: return {EM};
    case SEND_ETB: return {ETB};
    case SEND_ETX: return {ETX};
    case SEND_PAGE_NUMBER: {
      char szPage[16] = {};
      snprintf(szPage, sizeof(szPage), "%04d", static_cast<int>(nPage));
      return std::string{ENQ, 'P', '1'} + szPage + EOT;
    }
    case SEND_KEEP_ALIVE: return DataPacket(KEEP_ALIVE_COMMAND);
    case SEND_XON: return {DC1};
    case SEND_XOFF: return {DC3};
    case SEND_CR: return {CR};
  }
  return {};
}

bool TCOTPrinterHandlerClass::SendToPort(ERequest eRequest, LONG nPage) {
  std::string strRequest = RequestBytes(eRequest, nPage);
  const DWORD cbRequest = static_cast<DWORD>(strRequest.size());
  DWORD cbWritten = 0;
  const bool bSent = SendToPrinter(reinterpret_cast<LPBYTE>(strRequest.data()), cbRequest, &cbWritten,
                                   REQUEST_RETRIES, REQUEST_PAUSE_MS, nullptr);
  m_dwBytesSent += cbRequest;
  return bSent && cbWritten == cbRequest;
}

bool TCOTPrinterHandlerClass::KeepAliveDue() {
  const DWORD dwNow = m_pSystem->GetTickCount();
  if (dwNow - m_dwKeepAliveTick < KEEP_ALIVE_MS) return false;
  m_dwKeepAliveTick = dwNow;
  return true;
}

bool TCOTPrinterHandlerClass::JobDeleted() {
  if (m_hPrinter == INVALID_HANDLE_VALUE) return false;
  const std::optional<DWORD> dwStatus = SpoolerJobStatus(*m_pSystem, m_hPrinter, m_dwJobId);
  return !dwStatus || (*dwStatus & (JOB_STATUS_DELETING | JOB_STATUS_DELETED));
}

template <class TQueue>
bool TCOTPrinterHandlerClass::Consume(TQueue& queue) {
  if (queue.empty()) return false;
  queue.pop_front();
  return true;
}

BOOL TCOTPrinterHandlerClass::ReadReplies() {
  m_Replies.CutHeld();
  BYTE abRead[CCOTReplies::READ_LIMIT];
  DWORD cbRead = 0;
  const BOOL bRead = m_pSystem->ReadPort(m_hPort, abRead, sizeof(abRead), &cbRead);
  cbRead = std::min<DWORD>(cbRead, sizeof(abRead));
  if (cbRead != 0) LogDataFromPrinter(abRead, cbRead);
  m_Replies.Take(abRead, cbRead);
  return bRead;
}

void TCOTPrinterHandlerClass::TakeStatusCodes() {
  while (!m_Replies.statusCodes.empty()) {
    m_nPrinterStatus = m_Replies.statusCodes.front();
    m_Replies.statusCodes.pop_front();
  }
}

void TCOTPrinterHandlerClass::ResetSession() {
  m_bOnline = 1;
  m_Packets.Reset();
  m_vecSendBuffer = {};
  m_Info = {};
  m_dwHandshakeState = HANDSHAKE_WAIT_BEL;
  m_nBufferSize = 0;
  m_dwMaxPayload = 0;
  m_dwBytesSent = 0;
  m_Replies.Clear();
  m_dwKeepAliveTick = m_dwJobTextTick = m_pSystem->GetTickCount();
  m_nXpp1State = XPP1_PRINT;
  m_dwXpp1Offset = 0;
  m_bXpp1Offline = 0;
  m_nXpp2State = m_nXpp2ReturnState = XPP2_PRINT;
  m_dwXpp2Offset = 0;
  m_bXpp2Offline = 0;
  m_dwXpp2Network = NETWORK_READY;
}

BOOL TCOTPrinterHandlerClass::StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  if (!TPortHandlerClass::StartDocument(pPrinterName, dwJobId, dwLevel, pDocInfo)) return FALSE;
  // A job that failed-job handling gave up comes back only to be cleared: no document was opened,
  // its data are taken unsent and its end deletes it.
  if (FailedJobTimeoutExpired(m_dwJobId)) return TRUE;
  // The printer rings its BEL when it is ready for a document; then it tells its dialect, its
  // status and its buffer size, each asked until it answered. Bytes that are none of these replies
  // are no answer: with failed-job handling on, a printer that does not finish the handshake in
  // its time-out is not accessible.
  auto Wait = [&] { m_pSystem->Sleep(HANDSHAKE_PAUSE_MS); };
  bool bFailed = false;
  while (m_dwHandshakeState != HANDSHAKE_DONE) {
    if (KeepAliveDue() && !SendToPort(SEND_KEEP_ALIVE)) {
      bFailed = true;
      break;
    }
    const DWORD dwState = m_dwHandshakeState;
    if (dwState != HANDSHAKE_ASK_INFO && dwState != HANDSHAKE_ASK_STATUS && dwState != HANDSHAKE_ASK_BUFFER_SIZE)
      ReadReplies();
    if (JobDeleted()) {
      bFailed = true;
      break;
    }
    if (FailedJobWaitExpired()) {
      Log("COT handshake: the printer did not answer in time");
      SetJobStatusText(L"Error - Not Accessible");
      GiveUpDocumentStart();
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    auto Ask = [&](ERequest eRequest, DWORD dwNext) {
      if (SendToPort(eRequest))
        m_dwHandshakeState = dwNext;
      else
        Wait();
    };
    switch (dwState) {
      case HANDSHAKE_WAIT_BEL:
        if (!Consume(m_Replies.bel)) {
          Wait();
          break;
        }
        m_dwHandshakeState = HANDSHAKE_ASK_INFO;
        break;
      case HANDSHAKE_ASK_INFO: Ask(SEND_INFO, HANDSHAKE_WAIT_INFO); break;
      case HANDSHAKE_WAIT_INFO:
        if (!Consume(m_Replies.infoSeen)) {
          Wait();
          break;
        }
        if (m_Replies.infos.empty()) {
          m_dwHandshakeState = HANDSHAKE_ASK_INFO;
          break;
        }
        m_Info = m_Replies.infos.front();
        m_Replies.infos.pop_front();
        if (m_Info.dwX == 1) m_dwDialect = DIALECT_XPP2;
        m_dwHandshakeState = HANDSHAKE_ASK_STATUS;
        break;
      case HANDSHAKE_ASK_STATUS: Ask(SEND_STATUS, HANDSHAKE_WAIT_STATUS); break;
      case HANDSHAKE_WAIT_STATUS:
        if (m_Replies.statusCodes.empty()) {
          Wait();
          break;
        }
        m_nPrinterStatus = m_Replies.statusCodes.front();
        m_Replies.statusCodes.pop_front();
        m_dwHandshakeState = m_nPrinterStatus == 0 ? HANDSHAKE_ASK_BUFFER_SIZE : HANDSHAKE_ASK_STATUS;
        break;
      case HANDSHAKE_ASK_BUFFER_SIZE: Ask(SEND_BUFFER_SIZE, HANDSHAKE_WAIT_BUFFER_SIZE); break;
      case HANDSHAKE_WAIT_BUFFER_SIZE:
        if (!Consume(m_Replies.bufferSizeSeen)) {
          Wait();
          break;
        }
        if (m_Replies.bufferSizes.empty()) {
          m_dwHandshakeState = HANDSHAKE_ASK_BUFFER_SIZE;
          break;
        }
        m_nBufferSize = m_Replies.bufferSizes.front();
        m_Replies.bufferSizes.pop_front();
        m_dwHandshakeState = HANDSHAKE_DONE;
        break;
      default: break;
    }
  }
  m_Replies.ClearQueues();
  m_dwMaxPayload = bFailed ? 0 : MaximumPayload(m_nBufferSize);
  if (m_dwMaxPayload == 0) {
    // A keep-alive that could not be written, a deleted job or a buffer too small for a packet: the
    // document never started. Its lower document ends and the port is free again, as at the
    // time-out above; the job is not marked sent, and the spooler learns that the printer refused it.
    Log(bFailed ? "COT handshake stopped" : "COT printer buffer too small for a packet");
    GiveUpDocumentStart();
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  ResetFailedJobTimer(m_dwJobId);
  m_Packets.m_dwPageCounter = m_Packets.m_dwPageCounter % m_Packets.m_dwLimit + 1;
  m_dwKeepAliveTick = m_dwJobTextTick = m_pSystem->GetTickCount();
  return TRUE;
}

BOOL TCOTPrinterHandlerClass::EndDocument() {
  if (m_dwDialect == DIALECT_XPP2 && m_hPrinter != INVALID_HANDLE_VALUE && m_dwMaxPayload != 0) {
    // The document ends when the printer has acknowledged every page but the last. An exchange
    // under way (the last page's number, an ETB, a resend) is finished first: the machine goes on
    // to the last-page wait when it returns to printing with no data left. A job whose data ended
    // with a page end has not closed that page yet (the marker acts on the next write): the first
    // step with no data closes it, so its page number goes out before the wait.
    m_nXpp2ReturnState = XPP2_LAST_PAGE;
    // A timer already running belongs to an earlier failure of the job; one this wait starts ends
    // with the wait.
    const bool bTimerRan = IsFailedJobTimerRunning(m_dwJobId) != 0;
    for (;;) {
      DWORD cbWritten = 0;
      WriteToPort(nullptr, 0, &cbWritten);
      if (cbWritten == ALL_PAGES_TAKEN) {
        if (!bTimerRan) ResetFailedJobTimer(m_dwJobId);
        break;
      }
      // Given up, the job is deleted by the common end.
      if (JobDeleted() || FailedJobWaitExpired()) break;
      m_pSystem->Sleep(LAST_PAGE_PAUSE_MS);
    }
  }
  return TPortHandlerClass::EndDocument();
}

BOOL TCOTPrinterHandlerClass::WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) {
  // A job failed-job handling gave up is taken whole and sent nowhere, as the core takes it.
  if (FailedJobTimeoutExpired(m_dwJobId)) return TPortHandlerClass::WriteToPort(pData, cbData, pcbTaken);
  const bool bXpp2 = m_dwDialect == DIALECT_XPP2;
  m_Packets.m_dwLimit = bXpp2 ? CCOTPacketList::XPP2_LIMIT : CCOTPacketList::XPP1_LIMIT;
  const BOOL bResult = bXpp2 ? RunXpp2(pData, cbData, pcbTaken) : RunXpp1(pData, cbData, pcbTaken);
  // Data offered and none taken: the machine waits for the printer (its acknowledgement, its BEL,
  // a good status), which the spooler's next offers give a chance. Only the printer ends that wait,
  // so it runs the failed-job timer; data taken again reset it on the way to the printer.
  if (bResult && cbData != 0 && *pcbTaken == 0) StartFailedJobTimer(m_dwJobId);
  return bResult;
}

DWORD TCOTPrinterHandlerClass::ReadBackData(DWORD, DWORD, DWORD*, LPBYTE*, DWORD*) { return 1; }

DWORD TCOTPrinterHandlerClass::RequestStatus(TPrinterStatus* pStatus, DWORD, DWORD*, BYTE, DWORD* pdwResult) {
  *pdwResult = 1;
  DWORD dwStatusWord = 0;
  GetStatusFromPrinter(&dwStatusWord, pStatus, GetId(), 0);
  return 1;
}

DWORD TCOTPrinterHandlerClass::GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD, DWORD) {
  // The status is what the printer last sent on its own link; before it sent any, it was not reached.
  if (m_nPrinterStatus == STATUS_CODE_NO_ANSWER) {
    WriteNotReached(*pStatus);
  } else {
    pStatus->nStatusCode = m_nPrinterStatus;
  }
  *pStatusWord = static_cast<DWORD>(m_nPrinterStatus);
  return 1;
}

DWORD TCOTPrinterHandlerClass::OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                                              DWORD* pdwHandled) {
  *pdwHandled = 0;
  if (dwType == FUNCTION_STATUS_MARKER) {
    // The driver's page end: the machine closes the page once the data before it went out; a full
    // list holds the page end back until the printer has taken a page.
    if (!m_Packets.Full()) {
      m_Packets.m_dwPageEnd = PAGE_END_DONE;
      *pdwHandled = 1;
      return 1;
    }
    *pdwResult = 0;
    m_Packets.m_dwPageEnd = PAGE_END_LIST_FULL;
    return 0;
  }
  if (dwType == FUNCTION_DRIVER_RECORD && dwPhase == COMMAND_PHASE_AFTER) {
    // A settings record opens the packet of the document's set-up, a job-information record the
    // packet of a page (xpp1 keeps one page only).
    if (dwParameter == 1) m_Packets.Append(-1);
    if (dwParameter == 2 && (m_dwDialect == DIALECT_XPP2 || m_Packets.Size() == 1)) {
      m_Packets.Append(static_cast<LONG>(m_Packets.m_dwPageCounter));
      m_Packets.m_dwPageCounter = m_Packets.m_dwPageCounter >= m_Packets.m_dwLimit ? 1 : m_Packets.m_dwPageCounter + 1;
    }
  }
  return 1;
}

LPBYTE TCOTPrinterHandlerClass::PrepareDataToSend(LPBYTE pData, DWORD* pcbData, DWORD* pcbHeader) {
  *pcbHeader = PACKET_HEADER_SIZE;
  if (static_cast<ULONGLONG>(*pcbData) + PACKET_HEADER_SIZE > m_dwMaxPayload)
    *pcbData = m_dwMaxPayload > PACKET_HEADER_SIZE ? m_dwMaxPayload - PACKET_HEADER_SIZE : 0;
  const DWORD cbData = *pcbData;
  const DWORD cbPacket = cbData + PACKET_HEADER_SIZE;
  if (m_vecSendBuffer.size() < cbPacket) m_vecSendBuffer.resize(static_cast<size_t>(cbPacket) * 2);
  m_dwBytesSent += cbPacket;
  BYTE* pPacket = m_vecSendBuffer.data();
  pPacket[0] = SOH;
  pPacket[1] = 'D';
  memcpy(pPacket + 2, &cbData, sizeof(cbData));
  if (cbData != 0) memcpy(pPacket + PACKET_HEADER_SIZE, pData, cbData);
  // The packet is kept with its page until the printer has taken the page.
  if (TCOTPacket* pLast = m_Packets.Last(); pLast && cbData >= 1)
    pLast->vecData.insert(pLast->vecData.end(), pPacket, pPacket + cbPacket);
  return pPacket;
}

void TCOTPrinterHandlerClass::OnDataSent(DWORD* pcbWritten) {
  *pcbWritten = *pcbWritten > PACKET_HEADER_SIZE ? *pcbWritten - PACKET_HEADER_SIZE : 0;
}

DWORD TCOTPrinterHandlerClass::OnStartDocument() {
  ResetSession();
  if (m_vecSendBuffer.size() < SEND_BUFFER_MINIMUM) m_vecSendBuffer.assign(SEND_BUFFER_SIZE, 0);
  return 1;
}

DWORD TCOTPrinterHandlerClass::OnEndDocument() {
  m_vecSendBuffer = {};
  return 1;
}

void TCOTPrinterHandlerClass::UpdateJobStatusText() {
  const wchar_t* pszText = StatusText(m_nPrinterStatus);
  if (!pszText) return;
  WriteJobStatusText(m_bOnline ? pszText : L"Power or network is offline", true);
}

void TCOTPrinterHandlerClass::StepStart(LPDWORD pcbWritten) {
  const DWORD dwNow = m_pSystem->GetTickCount();
  if (dwNow - m_dwJobTextTick >= JOB_TEXT_INTERVAL_MS) {
    m_dwJobTextTick = dwNow;
    UpdateJobStatusText();
  }
  *pcbWritten = 0;
}

BOOL TCOTPrinterHandlerClass::PassJobData(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten) {
  const DWORD cbRoom = m_dwMaxPayload > m_dwBytesSent ? m_dwMaxPayload - m_dwBytesSent : 0;
  return TPortHandlerClass::WriteToPort(pData, std::min(cbData, cbRoom), pcbWritten);
}

void TCOTPrinterHandlerClass::SendResendData(TCOTPacket& packet, DWORD& dwOffset) {
  const DWORD cbData = static_cast<DWORD>(packet.vecData.size());
  const DWORD cbSend = std::min(m_dwMaxPayload, cbData - std::min(dwOffset, cbData));
  DWORD cbWritten = 0;
  SendToPrinter(packet.vecData.data() + dwOffset, cbSend, &cbWritten, REQUEST_RETRIES, REQUEST_PAUSE_MS, nullptr);
  dwOffset += cbWritten;
  m_dwBytesSent += cbWritten;
}

bool TCOTPrinterHandlerClass::ResendComplete(const TCOTPacket& packet, DWORD dwOffset) const {
  return dwOffset >= packet.vecData.size();
}

BOOL TCOTPrinterHandlerClass::RunXpp1(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten) {
  StepStart(pcbWritten);
  if (KeepAliveDue()) m_bOnline = SendToPort(SEND_KEEP_ALIVE) ? 1 : 0;
  if (!m_bOnline) {
    // Only the printer's BEL brings it back.
    m_bXpp1Offline = 1;
    m_nXpp1State = XPP1_RESEND_WAIT_STATUS_OK;
    return TRUE;
  }
  m_Replies.ClearQueues();
  ReadReplies();
  TakeStatusCodes();
  int& nState = m_nXpp1State;
  const int nStateBefore = nState;
  if (nState == XPP1_RESEND_WAIT_STATUS_OK && m_nPrinterStatus == 0) nState = XPP1_RESEND_INIT;
  if (nState != XPP1_RESEND_BEL && nState != XPP1_RESEND_WAIT_FOR_INFO && IsError(m_nPrinterStatus))
    nState = XPP1_RESEND_WAIT_STATUS_OK;
  if (Consume(m_Replies.bel)) {
    // The printer lost data: after its info and a good status every kept packet goes out again.
    nState = XPP1_RESEND_BEL;
    m_bXpp1Offline = 0;
    if (SendToPort(SEND_INFO)) nState = XPP1_RESEND_WAIT_FOR_INFO;
    Log(("COT xpp1 state " + Xpp1StateText(nState)).c_str());
    return TRUE;
  }
  if (m_bXpp1Offline || nState > XPP1_RESEND_HALF_PAGE) return TRUE;
  if (nState != nStateBefore) Log(("COT xpp1 state " + Xpp1StateText(nState)).c_str());

  BOOL bResult = TRUE;
  TCOTPacket* pFirst = m_Packets.FirstResend();
  switch (nState) {
    case XPP1_PRINT:
      bResult = PassJobData(pData, cbData, pcbWritten);
      if (m_Packets.m_dwPageEnd == PAGE_END_DONE) {
        m_Packets.m_dwPageEnd = PAGE_END_NONE;
        if (TCOTPacket* pLast = m_Packets.Last()) pLast->bEnd = 1;
        nState = XPP1_PRINT_ACK;
      } else if (m_dwBytesSent >= m_dwMaxPayload) {
        nState = XPP1_PRINT_ETB;
      }
      break;
    case XPP1_PRINT_ACK:
      if (SendToPort(SEND_ETX)) nState = XPP1_PRINT_ACK_WAIT;
      break;
    case XPP1_PRINT_ACK_WAIT:
      if (!Consume(m_Replies.ack)) break;
      m_dwBytesSent = 0;
      // The printer has the whole page: nothing of it needs to go out again.
      if (TCOTPacket* pLast = m_Packets.Last()) {
        pLast->vecData.clear();
        pLast->bEnd = 0;
      }
      nState = XPP1_PRINT;
      break;
    case XPP1_PRINT_ETB:
      if (SendToPort(SEND_ETB)) nState = XPP1_PRINT_ETB_WAIT;
      break;
    case XPP1_PRINT_ETB_WAIT:
      if (!Consume(m_Replies.etb)) break;
      m_dwBytesSent = 0;
      nState = XPP1_PRINT;
      break;
    case XPP1_RETURN_TO_PRINT: nState = XPP1_PRINT; break;
    case XPP1_RESEND_BEL:
      if (SendToPort(SEND_INFO)) nState = XPP1_RESEND_WAIT_FOR_INFO;
      break;
    case XPP1_RESEND_WAIT_FOR_INFO:
      if (Consume(m_Replies.infoSeen)) nState = XPP1_RESEND_INIT;
      break;
    case XPP1_RESEND_INIT:
      if (m_nPrinterStatus != 0) break;
      m_dwMaxPayload = MaximumPayload(m_nBufferSize);
      m_dwBytesSent = 0;
      m_dwXpp1Offset = 0;
      if (m_Packets.Size() >= 2) {
        m_Packets.FillResend();
        nState = XPP1_RESEND_SETUP;
      } else {
        nState = XPP1_PRINT;
      }
      break;
    case XPP1_RESEND:
      if (!pFirst) {
        nState = XPP1_PRINT;
        break;
      }
      SendResendData(*pFirst, m_dwXpp1Offset);
      if (ResendComplete(*pFirst, m_dwXpp1Offset)) {
        nState = pFirst->bEnd ? XPP1_RESEND_ACK : XPP1_RESEND_HALF_PAGE;
      } else if (m_dwBytesSent >= m_dwMaxPayload) {
        m_dwBytesSent = 0;
        nState = XPP1_RESEND_ETB;
      }
      break;
    case XPP1_RESEND_SETUP:
      if (!pFirst) {
        nState = XPP1_PRINT;
        break;
      }
      SendResendData(*pFirst, m_dwXpp1Offset);
      if (ResendComplete(*pFirst, m_dwXpp1Offset)) {
        m_dwXpp1Offset = 0;
        m_Packets.DropFirstResend();
        nState = XPP1_RESEND;
      }
      break;
    case XPP1_RESEND_ETB:
      if (SendToPort(SEND_ETB)) nState = XPP1_RESEND_ETB_WAIT;
      break;
    case XPP1_RESEND_ETB_WAIT:
      if (!Consume(m_Replies.etb)) break;
      m_dwBytesSent = 0;
      if (pFirst && pFirst->bEnd) {
        nState = XPP1_RESEND;
      } else {
        m_Packets.ClearResend();
        nState = XPP1_PRINT;
      }
      break;
    case XPP1_RESEND_ACK:
      if (SendToPort(SEND_ETX)) nState = XPP1_RESEND_ACK_WAIT;
      break;
    case XPP1_RESEND_ACK_WAIT:
      if (!Consume(m_Replies.ack)) break;
      m_dwBytesSent = 0;
      m_Packets.DropFirstResend();
      nState = XPP1_PRINT;
      break;
    case XPP1_RESEND_HALF_PAGE: nState = XPP1_RESEND_ETB; break;
    default: break;  // waiting for the printer's status or network
  }
  return bResult;
}

BOOL TCOTPrinterHandlerClass::RunXpp2(LPBYTE pData, DWORD cbData, LPDWORD pcbWritten) {
  StepStart(pcbWritten);
  m_Replies.ClearQueues();
  ReadReplies();
  TakeStatusCodes();
  int& nState = m_nXpp2State;
  if (nState == XPP2_RESEND_WAIT_STATUS_OK && m_nPrinterStatus == 0) nState = XPP2_RESEND_INFO;
  if (!m_bXpp2Offline && nState != XPP2_RESEND_INIT && nState != XPP2_RESEND_BEL) {
    // A stopped printer gets its buffer cleared; it answers EM, and sends no data until its status
    // is good again.
    if (m_dwXpp2Network == NETWORK_WAIT_STATUS && m_nPrinterStatus == 0) m_dwXpp2Network = NETWORK_READY;
    if (m_dwXpp2Network == NETWORK_CLEARING && Consume(m_Replies.em)) m_dwXpp2Network = NETWORK_WAIT_STATUS;
    if (IsError(m_nPrinterStatus)) {
      nState = XPP2_RESEND_WAIT_STATUS_OK;
      if (m_dwXpp2Network == NETWORK_READY) {
        m_bOnline = SendToPort(SEND_BUFFER_CLEAR) ? 1 : 0;
        if (m_bOnline) m_dwXpp2Network = NETWORK_CLEARING;
      }
    }
    if (m_dwXpp2Network != NETWORK_READY) return TRUE;
  }
  if (m_dwXpp2Network == NETWORK_READY && KeepAliveDue()) m_bOnline = SendToPort(SEND_KEEP_ALIVE) ? 1 : 0;
  if (Consume(m_Replies.bel)) {
    nState = XPP2_RESEND_INIT;
    m_bXpp2Offline = 0;
  }
  if (!m_bOnline) {
    nState = XPP2_RESEND_WAIT_STATUS_OK;
    m_bXpp2Offline = 1;
    return TRUE;
  }
  if (m_bXpp2Offline) return TRUE;
  // Pages the printer has printed leave the list.
  for (DWORD dwPage : m_Replies.pages)
    if (dwPage != ALL_PAGES_TAKEN) m_Packets.RemovePage(static_cast<LONG>(dwPage));
  m_Replies.pages.clear();
  if (nState > XPP2_LAST_PAGE) return TRUE;

  BOOL bResult = TRUE;
  TCOTPacket* pFirst = m_Packets.FirstResend();
  const int nStateBefore = nState;
  switch (nState) {
    case XPP2_PRINT: {
      const DWORD cbRoom = m_dwMaxPayload > m_dwBytesSent ? m_dwMaxPayload - m_dwBytesSent : 0;
      const DWORD cbPassed = std::min(cbData, cbRoom);
      bResult = PassJobData(pData, cbData, pcbWritten);
      if (m_Packets.m_dwPageEnd == PAGE_END_DONE) {
        m_Packets.m_dwPageEnd = PAGE_END_NONE;
        nState = XPP2_PRINT_PAGE;
        if (TCOTPacket* pLast = m_Packets.Last()) pLast->bEnd = 1;
      } else if (m_dwBytesSent >= m_dwMaxPayload) {
        nState = XPP2_PRINT_ETB;
      } else if (cbPassed == 0) {
        nState = XPP2_LAST_PAGE;
      }
      break;
    }
    case XPP2_PRINT_ETB:
      if (SendToPort(SEND_ETB)) nState = XPP2_PRINT_ETB_WAIT;
      break;
    case XPP2_PRINT_ETB_WAIT:
      if (!Consume(m_Replies.etb)) break;
      m_dwBytesSent = 0;
      nState = XPP2_PRINT;
      break;
    case XPP2_PRINT_PAGE: {
      TCOTPacket* pLast = m_Packets.Last();
      if (pLast) pLast->bEnd = 1;
      if (SendToPort(SEND_PAGE_NUMBER, pLast ? pLast->nPage : 0)) nState = XPP2_PRINT_ETB_WAIT;
      break;
    }
    case XPP2_RESEND_INIT:
      if (SendToPort(SEND_INFO)) nState = XPP2_RESEND_BEL;
      break;
    case XPP2_RESEND_BEL:
      if (Consume(m_Replies.infoSeen)) nState = XPP2_RESEND_INFO;
      break;
    case XPP2_RESEND_INFO:
      if (m_nPrinterStatus == 0) nState = XPP2_RESEND_BUFFER_CLEAR;
      break;
    case XPP2_RESEND_BUFFER_CLEAR: nState = XPP2_RESEND_BUFFER_CLEAR_WAIT; break;
    case XPP2_RESEND_BUFFER_CLEAR_WAIT:
      if (m_nPrinterStatus != 0) break;
      m_dwMaxPayload = MaximumPayload(m_nBufferSize);
      m_dwBytesSent = 0;
      if (m_Packets.Size() < 2) {
        nState = m_nXpp2ReturnState;
      } else {
        nState = XPP2_RESEND_SETUP;
        m_dwXpp2Offset = 0;
        m_Packets.FillResend();
      }
      break;
    case XPP2_RESEND:
      if (!pFirst) {
        nState = m_nXpp2ReturnState;
        break;
      }
      SendResendData(*pFirst, m_dwXpp2Offset);
      if (ResendComplete(*pFirst, m_dwXpp2Offset))
        nState = pFirst->bEnd ? XPP2_RESEND_PAGE : XPP2_RESEND_ETB;
      else if (m_dwBytesSent >= m_dwMaxPayload)
        nState = XPP2_RESEND_ETB;
      break;
    case XPP2_RESEND_SETUP:
      if (!pFirst) {
        nState = m_nXpp2ReturnState;
        break;
      }
      SendResendData(*pFirst, m_dwXpp2Offset);
      if (ResendComplete(*pFirst, m_dwXpp2Offset)) {
        m_dwXpp2Offset = 0;
        m_Packets.DropFirstResend();
        nState = XPP2_RESEND;
      }
      break;
    case XPP2_RESEND_PAGE:
      if (!pFirst) {
        nState = m_nXpp2ReturnState;
        break;
      }
      if (SendToPort(SEND_PAGE_NUMBER, pFirst->nPage)) nState = XPP2_RESEND_PAGE_WAIT;
      break;
    case XPP2_RESEND_PAGE_WAIT:
      if (!Consume(m_Replies.etb)) break;
      m_dwBytesSent = 0;
      m_Packets.DropFirstResend();
      if (m_Packets.ResendEmpty()) {
        nState = m_nXpp2ReturnState;
      } else {
        nState = XPP2_RESEND;
        m_dwXpp2Offset = 0;
      }
      break;
    case XPP2_RESEND_ETB:
      if (SendToPort(SEND_ETB)) nState = XPP2_RESEND_ETB_WAIT;
      break;
    case XPP2_RESEND_ETB_WAIT:
      if (!Consume(m_Replies.etb)) break;
      m_dwBytesSent = 0;
      if (pFirst && pFirst->bEnd) {
        nState = XPP2_RESEND;
      } else {
        m_Packets.ClearResend();
        nState = m_nXpp2ReturnState;
      }
      break;
    case XPP2_LAST_PAGE:
      if (m_Packets.Size() < 2) *pcbWritten = ALL_PAGES_TAKEN;
      break;
    default: break;  // waiting for the printer's status or network
  }
  if (nState != nStateBefore) Log(("COT xpp2 state " + Xpp2StateText(nState)).c_str());
  return bResult;
}
