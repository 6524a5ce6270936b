// A job's data on its way to the printer: in runs with retries, in fixed packets for the printers
// that need them, and the printer's answers read back on the same port.

#include "TPortHandlerClass.h"

#include "JobComponent.h"
#include "SharedMemory.h"
#include "System.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD SEND_RETRY_LIMIT = 10;
constexpr DWORD EMPTY_WRITE_LIMIT = 10;
constexpr DWORD SEND_PAUSE_MS = 10;
constexpr DWORD PROGRESS_PIECE_SIZE = 16384;

}  // namespace

void TPortHandlerClassCommon::EnablePacketWriter() {
  m_PacketWriter.bEnabled = 1;
  m_PacketWriter.pBuffer = std::make_unique<BYTE[]>(PACKET_WRITER_BUFFER_SIZE);
  m_PacketWriter.dwUsed = 0;
}

DWORD TPortHandlerClassCommon::SendJobData(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwBlockSize) {
  *pcbWritten = 0;
  if (m_dwActivity == ACTIVITY_PRINTER_ERROR) {
    SetLastError(ERROR_WRITE_FAULT);
    StartFailedJobTimer(m_dwJobId);
    return 0;
  }
  // A family with a block size gets whole blocks only; the rest waits for the next data.
  std::vector<BYTE> vecBlocks;
  LPBYTE pSend = pData;
  DWORD cbSend = cbData;
  if (dwBlockSize != 0) {
    vecBlocks = std::move(m_vecSendCarry);
    vecBlocks.insert(vecBlocks.end(), pData, pData + cbData);
    cbSend = static_cast<DWORD>(vecBlocks.size() / dwBlockSize * dwBlockSize);
    m_vecSendCarry.assign(vecBlocks.begin() + cbSend, vecBlocks.end());
    pSend = vecBlocks.data();
  }

  // A family may send less than offered, behind a header of its own; it says afterwards how many
  // of the written bytes were job data.
  DWORD cbHeader = 0;
  LPBYTE pPrepared = PrepareDataToSend(pSend, &cbSend, &cbHeader);
  const DWORD cbPrepared = cbSend + cbHeader;
  DWORD cbOnWire = 0;
  const bool bSent = SendToPrinter(pPrepared, cbPrepared, &cbOnWire, EMPTY_WRITE_LIMIT, SEND_PAUSE_MS, nullptr);
  DWORD cbWritten = cbOnWire;
  OnDataSent(&cbWritten);
  AppendStreamData(pPrepared, cbOnWire);
  if (cbOnWire != 0) LogValue("Bytes received by printer", cbOnWire);

  DWORD dwResult = 1;
  if (bSent) {
    StoreJobStatus(cbOnWire == cbPrepared ? JOB_SENT : JOB_SENT_IN_PART);
    ResetFailedJobTimer(m_dwJobId);
  } else {
    StoreJobStatus(JOB_FAILED);
    StartFailedJobTimer(m_dwJobId);
    // A failed write is reported as success up to ten times in a row, so the spooler offers the
    // data again instead of failing the job at the first hiccup of the port.
    dwResult = 0;
    if (RetryFailedSend()) {
      if (m_nSendRetries < SEND_RETRY_LIMIT) {
        ++m_nSendRetries;
        dwResult = 1;
      } else {
        m_nSendRetries = 0;
      }
    }
  }

  m_dwJobBytesSent += cbWritten;
  if (m_pSystem->m_dwFlags & 1) {
    if (m_pSystem->GetOpenDocumentCount(m_hPort) > 1) m_pSystem->m_dwFlags |= 2;
  }
  if (m_pSystem->m_dwFlags & 2) {
    SetJobStatusText(L"More then one connection open at the same time!");
    Log("More then one connection open at the same time!");
    cbWritten = 0;
    StartFailedJobTimer(m_dwJobId);
    dwResult = 0;
  }
  if (dwBlockSize != 0) cbWritten = cbData;
  cbWritten = std::min(cbWritten, cbData);
  m_bLastSendComplete = cbWritten == cbData;
  m_dwLastSendLeft = cbData - cbWritten;
  m_dwLastSendTick = m_pSystem->GetTickCount();
  *pcbWritten = cbWritten;
  // The logs and the job records open files; the spooler must still see why the send failed.
  if (!bSent) SetLastError(ERROR_WRITE_FAULT);
  return dwResult;
}

bool TPortHandlerClassCommon::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                            DWORD dwPauseMs, TSharedProgress* pProgress) {
  if (m_PacketWriter.bEnabled) return WriteInPackets(pData, cbData, pcbWritten) != 0;
  *pcbWritten = 0;
  if (cbData == 0) {
    m_bSendStopped = 0;
    return true;
  }
  DWORD dwEmptyWrites = 0;
  for (;;) {
    DWORD cbPiece = cbData - *pcbWritten;
    if (m_dwMaxPacketSize != 0) cbPiece = std::min(cbPiece, m_dwMaxPacketSize);
    if (pProgress) cbPiece = std::min(cbPiece, PROGRESS_PIECE_SIZE);
    SetLastError(0);
    DWORD cbPieceWritten = 0;
    LPBYTE pPiece = pData + *pcbWritten;
    BOOL bWritten = m_pSystem->WritePort(m_hPort, pPiece, cbPiece, &cbPieceWritten);
    cbPieceWritten = std::min(cbPieceWritten, cbPiece);
    if (!bWritten) {
      LogValue("pfnWritePort - Error ID:", GetLastError());
      *pcbWritten += cbPieceWritten;
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    LogDataToPrinter(pPiece, cbPieceWritten);
    *pcbWritten += cbPieceWritten;

    bool bStop = false;
    if (pProgress) {
      pProgress->SetPercentage(static_cast<DWORD>(static_cast<ULONGLONG>(*pcbWritten) * 100 / cbData));
      bStop = pProgress->IsCancelled();
    }
    dwEmptyWrites = cbPieceWritten == 0 ? dwEmptyWrites + 1 : 0;
    if (dwEmptyWrites >= dwEmptyWriteLimit) bStop = true;
    if (bStop) {
      m_bSendStopped = 1;
      return false;
    }
    if (*pcbWritten >= cbData) return true;
    m_pSystem->Sleep(m_dwMaxPacketSize != 0 ? GetPacketDelay(2, *pcbWritten) : dwPauseMs);
  }
}

DWORD TPortHandlerClassCommon::WriteInPackets(LPBYTE pData, DWORD cbData, DWORD* pcbWritten) {
  TPacketWriter& writer = m_PacketWriter;
  if (!writer.bEnabled) return 0;
  SetLastError(0);
  *pcbWritten = 0;
  if (cbData == 0) return 1;
  const DWORD cbPacket = writer.dwPacketSize;
  DWORD dwResult = 1, cbTaken = 0, dwEmptyWrites = 0;
  while (cbTaken < cbData) {
    DWORD cbCopy = std::min({cbData - cbTaken, cbPacket, PACKET_WRITER_BUFFER_SIZE - writer.dwUsed});
    memcpy(writer.pBuffer.get() + writer.dwUsed, pData + cbTaken, cbCopy);
    writer.dwUsed += cbCopy;
    cbTaken += cbCopy;
    if (writer.dwUsed < cbPacket) break;  // the rest goes out with a later packet or at the job's end

    DWORD cbPacketWritten = 0;
    if (!m_pSystem->WritePort(m_hPort, writer.pBuffer.get(), cbPacket, &cbPacketWritten)) {
      LogValue("pfnWritePort - Error ID:", GetLastError());
      SetLastError(ERROR_WRITE_FAULT);
      dwResult = 0;
      break;
    }
    cbPacketWritten = std::min(cbPacketWritten, cbPacket);
    memmove(writer.pBuffer.get(), writer.pBuffer.get() + cbPacketWritten, writer.dwUsed - cbPacketWritten);
    writer.dwUsed -= cbPacketWritten;
    dwEmptyWrites = cbPacketWritten == 0 ? dwEmptyWrites + 1 : 0;
    if (dwEmptyWrites >= EMPTY_WRITE_LIMIT) break;
  }
  *pcbWritten = cbTaken;
  return dwResult;
}

BOOL TPortHandlerClassCommon::ReadFromPrinter(LPBYTE pBuffer, DWORD cbBuffer, DWORD* pcbRead,
                                              const TAnswerComplete& isComplete) {
  memset(pBuffer, 0, cbBuffer);
  *pcbRead = 0;
  for (int nReads = 0; nReads < 32 && *pcbRead < cbBuffer; ++nReads) {
    BYTE abPiece[128];
    DWORD cbPiece = 0;
    m_pSystem->ReadPort(m_hPort, abPiece, sizeof(abPiece), &cbPiece);
    cbPiece = std::min<DWORD>(cbPiece, sizeof(abPiece));
    if (cbPiece == 0) {
      m_pSystem->Sleep(10);
      break;
    }
    LogDataFromPrinter(abPiece, cbPiece);
    DWORD cbCopy = std::min(cbPiece, cbBuffer - *pcbRead);
    memcpy(pBuffer + *pcbRead, abPiece, cbCopy);
    *pcbRead += cbCopy;
    if (isComplete && isComplete(pBuffer, *pcbRead)) break;
  }
  if (*pcbRead > 0) return TRUE;
  SetLastError(ERROR_READ_FAULT);
  return FALSE;
}

DWORD TPortHandlerClassCommon::ReadUnsolicitedStatus() {
  if (!HasUnsolicitedStatus()) return 0;
  const bool bOnly = IsUnsolicitedStatusOnly();
  if (m_bUnsolicitedStatus && !bOnly) return 0;
  if (!m_pSharedMemory) m_pSharedMemory = std::make_unique<TSharedMemory>();
  if (!bOnly && !m_pSharedMemory->IsOpened()) return 0;

  TPrinterStatus status = NewJobStatusBlock();
  if (!bOnly && m_pSystem->GetTickCount() - m_dwLastPublishTick >= 5000) {
    // The printer stayed silent since the last status: tell the application so.
    status.nStatusCode = STATUS_CODE_NO_ANSWER;
    m_bUnsolicitedStatus = 1;
    m_pSharedMemory->Publish(status);
    return 0;
  }
  BYTE abReply[1024];
  DWORD cbReply = 0;
  m_pSystem->ReadPort(m_hPort, abReply, sizeof(abReply), &cbReply);
  cbReply = std::min<DWORD>(cbReply, sizeof(abReply));
  if (cbReply != 0) LogDataFromPrinter(abReply, cbReply);
  ParseStatusBlock(abReply, cbReply, &status);
  if (status.nStatusCode == STATUS_CODE_NO_ANSWER) return 0;
  m_bUnsolicitedStatus = 1;
  if (m_pSharedMemory->IsOpened()) {
    m_pSharedMemory->Publish(status);
    return 1;
  }
  return bOnly;
}

