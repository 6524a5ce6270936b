/*
 * Talks to a printer port in exchanges of one request and one reply. CPortWriter keeps its own
 * copy of the request and pushes it out in passes of at most half a second. CPortReader collects
 * reply bytes over passes into a buffer that grows, and after each read asks the framing mode
 * whether the reply is complete, noting where the frame starts and ends. CPortCommunicator drives
 * both: each SendRead, Send or Read call does one pass and returns COMM_IN_PROGRESS until the
 * exchange ends, so callers repeat the call. Markers or patterns must be set on the reader before
 * reading, and a writer must be dropped before it takes a new request.
 */
#include "PortCommunicator.h"

#include "Exception.h"
#include "Log.h"
#include "ResizeableBuffer.h"
#include "System.h"

#include <algorithm>
#include <cstring>

namespace {

// Null data or a length of zero or less gives an empty sequence; the search helpers never match an
// empty sequence, so an unused marker simply never matches.
std::vector<BYTE> Bytes(const void* pData, int nLength) {
  if (!pData || nLength <= 0) return {};
  auto* p = static_cast<const BYTE*>(pData);
  return std::vector<BYTE>(p, p + nLength);
}

// A single writePort call keeps writing for at most this long.
constexpr DWORD WRITE_PASS_MS = 500;
// The default length of one read pass, returned by GetReadTime.
constexpr DWORD READ_PASS_MS = 500;
constexpr DWORD READ_PAUSE_MS = 10;

// An exchange that failed leaves the thread's last error saying why, whatever the log lines on
// the way left: a request that could not be written, or a printer that did not answer in time
// (a failed read counts as no answer).
DWORD Ended(DWORD dwResult) {
  if (dwResult == COMM_SEND_FAILED) SetLastError(ERROR_WRITE_FAULT);
  if (dwResult == COMM_READ_FAILED) SetLastError(ERROR_READ_FAULT);
  return dwResult;
}

}  // namespace

// --- CPortReader ---

CPortReader::CPortReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner, int nBufferSize)
    : m_pOwner(pOwner), m_pSystem(pSystem), m_hPort(hPort), m_vecBuffer(std::max(nBufferSize, 1)) {}

// Ignores its arguments and reports every buffer complete, so FRAME_CUSTOM ends an exchange after
// its first read.
bool CPortReader::CustomCheckFunction(const BYTE*, int, int) { return true; }

// FRAME_CUSTOM treats the frame end as exclusive, the other modes as inclusive. For example, with
// start 2 and end 5, the result is bytes 2 to 5 (4 bytes), or bytes 2 to 4 under FRAME_CUSTOM.
std::string CPortReader::GetResponseFrame() {
  // The frame lies within the last reply, whatever indexes a family left behind.
  const int nEnd = m_nMode == FRAME_CUSTOM ? m_nFrameEnd : m_nFrameEnd + 1;
  const int nLength = static_cast<int>(m_nResponseLength);
  // A start beyond the reply gives an empty string, not an out-of-range read.
  const int nStart = std::clamp(m_nFrameStart, 0, nLength);
  const int nStop = std::clamp(nEnd, nStart, nLength);
  return std::string(reinterpret_cast<const char*>(m_vecBuffer.data()) + nStart, nStop - nStart);
}

// Zero here would make ReadFromPort skip reading altogether and only check the overall timeout.
DWORD CPortReader::GetReadTime() { return READ_PASS_MS; }

DWORD CPortReader::GetReadDelay() { return 0; }

bool CPortReader::IgnoreReadFault() { return false; }

bool CPortReader::IgnoreNotReady() { return false; }

// The timeout clock is not started here but on the next ReadFromPort, so time spent writing the
// request does not count against the reply.
void CPortReader::StartExchange() {
  m_nReceived = 0;
  m_bComplete = false;
  m_dwError = 0;
  m_nFrameStart = 0;
  m_bArmed = true;
  m_nStartTick = NOT_STARTED;
}

// nStartLength is also kept as m_nStartMarkerLength, which FRAME_BYTE_COUNT reads as the byte
// count to wait for. A null start with length 20 therefore waits for 20 bytes and matches no
// marker.
void CPortReader::SetResponseMarkers(const void* pStart, int nStartLength, const void* pEnd, int nEndLength,
                                     int nMode) {
  m_vecStartMarker = Bytes(pStart, nStartLength);
  m_nStartMarkerLength = nStartLength;
  m_vecEndMarker = Bytes(pEnd, nEndLength);
  m_nMode = nMode;
  StartExchange();
}

void CPortReader::SetResponsePattern(const void* pPrefix, int nPrefixLength, const void* pSuffix, int nSuffixLength,
                                     int nTotalLength) {
  m_vecPatternPrefix = Bytes(pPrefix, nPrefixLength);
  m_vecPatternSuffix = Bytes(pSuffix, nSuffixLength);
  m_nStartMarkerLength = nTotalLength;
  // A total length of zero selects the search for a prefix and then a suffix; any other length
  // selects a fixed-size window matched at its two ends.
  m_nMode = nTotalLength == 0 ? FRAME_PREFIX_SUFFIX : FRAME_PATTERN_REST;
  StartExchange();
}

// Sets the second byte pair without touching the mode or restarting the exchange; FRAME_ACK_NAK
// and FRAME_START_OR_PATTERN read these bytes.
void CPortReader::SetPatternBytes(const void* pPrefix, int nPrefixLength, const void* pSuffix, int nSuffixLength) {
  m_vecPatternPrefix = Bytes(pPrefix, nPrefixLength);
  m_vecPatternSuffix = Bytes(pSuffix, nSuffixLength);
}

// The buffer and m_nResponseLength are left alone, so the last reply can still be fetched after an
// exchange has ended.
void CPortReader::Reset() {
  m_nStartTick = NOT_STARTED;
  m_vecStartMarker.clear();
  m_vecEndMarker.clear();
  m_vecPatternPrefix.clear();
  m_vecPatternSuffix.clear();
  m_nReceived = 0;
  m_bArmed = false;
}

// One pass: reads until the reply is complete, a read fails, the overall timeout m_nTimeout runs
// out, or the pass time is used up. m_nStartTick lasts across passes, so the timeout covers the
// whole exchange.
void CPortReader::ReadFromPort() {
  auto Now = [&] { return static_cast<uint64_t>(m_pSystem->GetTickCount()); };
  // The tick count is 32 bits wide: elapsed times are taken modulo 2^32.
  auto Since = [&](uint64_t nTick) { return static_cast<uint64_t>(static_cast<DWORD>(Now() - nTick)); };
  if (m_nStartTick == NOT_STARTED) m_nStartTick = Now();
  m_nElapsed = Since(m_nStartTick);
  const DWORD dwPassTime = GetReadTime();
  const uint64_t nPassStart = Now();
  bool bReadFailed = false;
  if (dwPassTime != 0) {
    while (m_nElapsed < static_cast<uint64_t>(m_nTimeout) && !bReadFailed && !m_bComplete) {
      SetLastError(0);
      if (DWORD dwDelay = GetReadDelay()) m_pSystem->Sleep(dwDelay);
      DWORD cbRead = 0;
      // The buffer grows whenever it fills without a complete reply, so each read gets some free
      // room.
      const DWORD cbFree = static_cast<DWORD>(m_vecBuffer.size() - m_nReceived);
      BOOL bRead = m_pSystem->ReadPort(m_hPort, m_vecBuffer.data() + m_nReceived, cbFree, &cbRead);
      const DWORD dwError = GetLastError();
      cbRead = std::min(cbRead, cbFree);
      // An error the reader chose to ignore is taken as a successful read of whatever came in, so
      // completeness is checked again and the error is cleared.
      if ((!bRead && dwError == ERROR_NOT_READY && IgnoreNotReady()) ||
          (!bRead && dwError == ERROR_READ_FAULT && IgnoreReadFault()))
        bRead = TRUE;
      if (!bRead) {
        if (m_pOwner) m_pOwner->LogValue("pfnReadPort - fail - Error ID:", static_cast<int>(dwError));
        // A port that is not ready is logged but still waited for; any other failure ends the
        // exchange with READ_ERROR_FAILED.
        if (dwError != ERROR_NOT_READY && dwError != ERROR_ALREADY_EXISTS) {
          m_dwError = READ_ERROR_FAILED;
          m_bComplete = true;
          bReadFailed = true;
        }
      } else {
        if (cbRead != 0 && m_pOwner) m_pOwner->LogDataFromPrinter(m_vecBuffer.data() + m_nReceived, cbRead);
        m_nReceived += cbRead;
        m_bComplete = IsResponseComplete();
        m_dwError = 0;
        // A full buffer triples in size up to READ_BUFFER_LIMIT, so 1024 bytes become 3072. A full
        // buffer already at the limit ends the exchange as failed. Offsets, not pointers, are
        // kept, so reallocation does no harm.
        if (m_nReceived == m_vecBuffer.size() && !m_bComplete) {
          if (m_nReceived >= READ_BUFFER_LIMIT) {
            if (m_pOwner) m_pOwner->Log("pfnReadPort - reply too long");
            m_dwError = READ_ERROR_FAILED;
            m_bComplete = true;
            bReadFailed = true;
          } else {
            m_vecBuffer.resize(std::min(m_vecBuffer.size() * 3, READ_BUFFER_LIMIT));
          }
        }
      }
      // The pause lets a slow printer go on answering; a complete reply needs none.
      if (!m_bComplete) m_pSystem->Sleep(READ_PAUSE_MS);
      m_nElapsed = Since(m_nStartTick);
      // GetResponse reads this length, so it tracks every byte received so far.
      m_nResponseLength = m_nReceived;
      if (Since(nPassStart) >= dwPassTime) break;
    }
  }
  // Also runs when the pass time is zero, so such a reader ends only by timeout.
  if (m_nElapsed >= static_cast<uint64_t>(m_nTimeout)) {
    if (m_pOwner) m_pOwner->Log("pfnReadPort - Global timer fail");
    m_bComplete = true;
    m_dwError = READ_ERROR_TIMEOUT;
  }
}

// Searches backwards for the last match lying wholly within the first nLimit bytes. With "ABAB"
// and "AB", a limit of 4 gives 2 and a limit of 3 gives 0. An empty or longer sequence gives -1.
int CPortReader::LastOccurrence(const std::vector<BYTE>& vecSequence, int nLimit) const {
  const int nLength = static_cast<int>(vecSequence.size());
  if (nLength == 0 || nLength > nLimit) return -1;
  for (int i = nLimit - nLength; i >= 0; --i)
    if (memcmp(m_vecBuffer.data() + i, vecSequence.data(), nLength) == 0) return i;
  return -1;
}

// Searches forwards from nFrom for the first match lying wholly within the received bytes.
int CPortReader::FirstOccurrence(const std::vector<BYTE>& vecSequence, int nFrom) const {
  const int nLength = static_cast<int>(vecSequence.size());
  if (nLength == 0) return -1;
  for (int i = std::max(nFrom, 0); static_cast<size_t>(i) + nLength <= m_nReceived; ++i)
    if (memcmp(m_vecBuffer.data() + i, vecSequence.data(), nLength) == 0) return i;
  return -1;
}

// Only the frame start is moved; the frame end stays as it was.
bool CPortReader::FindLastOccurrence(const void* pBytes, int nLength) {
  int nFound = LastOccurrence(Bytes(pBytes, nLength), static_cast<int>(m_nReceived));
  if (nFound < 0) return false;
  m_nFrameStart = nFound;
  return true;
}

// A window of the pattern's total length: the prefix at its start and the suffix, all but its
// first byte, at its end. The suffix's first byte is never compared; some printers put a
// variable byte there.
bool CPortReader::MatchesPatternWindow(int nStart) const {
  // Callers pass a start no later than received bytes minus total, so the window lies inside the
  // data. For example, with total 8, prefix 2 and suffix 3, window bytes 0-1 are checked against
  // the prefix and 6-7 against suffix bytes 1-2.
  const int nTotal = m_nStartMarkerLength;
  const int nPrefix = static_cast<int>(m_vecPatternPrefix.size());
  const int nSuffix = static_cast<int>(m_vecPatternSuffix.size());
  if (nPrefix > nTotal || nSuffix > nTotal) return false;
  const BYTE* pWindow = m_vecBuffer.data() + nStart;
  if (nPrefix && memcmp(pWindow, m_vecPatternPrefix.data(), nPrefix) != 0) return false;
  return nSuffix <= 1 || memcmp(pWindow + nTotal - nSuffix + 1, m_vecPatternSuffix.data() + 1, nSuffix - 1) == 0;
}

// The field at frame start plus m_dwLengthOffset holds the payload length: m_dwLengthSize bytes
// little-endian, or 4 bytes big-endian. For example, header 6 with a field reading 10 needs 16
// bytes from the frame start; 15 bytes is not yet complete.
bool CPortReader::IsLengthFrameComplete(int nFrameStart) {
  // The length field itself must have arrived before it says anything.
  const int nReceived = static_cast<int>(m_nReceived);
  const int nField = nFrameStart + m_dwLengthOffset;
  const int nSize = m_nMode == FRAME_LENGTH_FIELD_BE ? 4 : m_dwLengthSize;
  if (nField < 0 || nSize < 0 || nSize > 8 || static_cast<int64_t>(nField) + nSize > nReceived) return false;
  uint64_t nPayload = 0;
  for (int i = 0; i < nSize; ++i) {
    const BYTE b = m_vecBuffer[nField + i];
    nPayload = m_nMode == FRAME_LENGTH_FIELD_BE ? (nPayload << 8) | b : nPayload | (uint64_t(b) << (8 * i));
  }
  // A length over the buffer limit never completes, so reading goes on until the buffer limit or
  // the timeout.
  if (nPayload > READ_BUFFER_LIMIT ||
      static_cast<int64_t>(m_dwHeaderLength) + static_cast<int64_t>(nPayload) > nReceived - nFrameStart)
    return false;
  m_nFrameStart = nFrameStart;
  const int64_t nHeaderEnd = static_cast<int64_t>(nFrameStart) + m_dwHeaderLength;
  // The frame end becomes frame start plus header length, capped at the last byte received.
  m_nFrameEnd = static_cast<int>(std::min<int64_t>(nHeaderEnd, nReceived - 1));
  return true;
}

// Decides by mode whether the bytes so far form a reply. Most modes also set the frame bounds;
// FRAME_ANYTHING, FRAME_START_OR_PATTERN, FRAME_ACK_NAK and FRAME_CUSTOM leave them as they were.
bool CPortReader::IsResponseComplete() {
  const int n = static_cast<int>(m_nReceived);
  const int s = static_cast<int>(m_vecStartMarker.size());
  const int e = static_cast<int>(m_vecEndMarker.size());
  switch (m_nMode) {
    case FRAME_BYTE_COUNT:
      if (n < m_nStartMarkerLength) return false;
      m_nFrameStart = 0;
      m_nFrameEnd = n - 1;
      return true;
    // The start marker serves as terminator; the frame runs from byte 0 through its last
    // occurrence.
    case FRAME_TERMINATOR: {
      int nFound = LastOccurrence(m_vecStartMarker, n);
      if (nFound < 0) return false;
      m_nFrameStart = 0;
      m_nFrameEnd = nFound + s - 1;
      return true;
    }
    // The _REST modes stretch the frame to the last byte received. The BEFORE modes look for the
    // start marker only in the bytes before the end marker. For example, with start "S" and end
    // "E", the data "xEyS" gives frame 1 to 3.
    case FRAME_START_END_REST:
    case FRAME_START_BEFORE_END_REST:
    case FRAME_START_END:
    case FRAME_START_BEFORE_END: {
      const int nEnd = LastOccurrence(m_vecEndMarker, n);
      if (nEnd < 0) return false;
      const bool bBefore = m_nMode == FRAME_START_BEFORE_END_REST || m_nMode == FRAME_START_BEFORE_END;
      const int nStart = LastOccurrence(m_vecStartMarker, bBefore ? nEnd : n);
      if (nStart < 0) return false;
      const bool bToEnd = m_nMode == FRAME_START_END || m_nMode == FRAME_START_BEFORE_END;
      m_nFrameStart = nStart;
      m_nFrameEnd = bToEnd ? nEnd + e - 1 : n - 1;
      if (!bBefore && nStart + s >= nEnd + e) {
        // The start marker found ends behind the end marker: the frame runs the other way round.
        m_nFrameStart = nEnd;
        if (bToEnd) m_nFrameEnd = nStart + s - 1;
      }
      return true;
    }
    // Either marker anywhere completes the reply, and the frame is all the bytes received.
    case FRAME_EITHER_MARKER:
      if (LastOccurrence(m_vecEndMarker, n) < 0 && LastOccurrence(m_vecStartMarker, n) < 0) return false;
      m_nFrameStart = 0;
      m_nFrameEnd = n - 1;
      return true;
    case FRAME_PATTERN_REST:
    case FRAME_PATTERN: {
      const int nTotal = m_nStartMarkerLength;
      if (nTotal <= 0) return false;
      // Windows are tried from the latest possible one backwards, so the most recent match wins.
      for (int nStart = n - nTotal; nStart >= 0; --nStart) {
        if (!MatchesPatternWindow(nStart)) continue;
        m_nFrameStart = nStart;
        m_nFrameEnd = m_nMode == FRAME_PATTERN ? nStart + nTotal - 1 : n - 1;
        return true;
      }
      return false;
    }
    case FRAME_PREFIX_SUFFIX: {
      const int nPrefix = FirstOccurrence(m_vecPatternPrefix, 0);
      if (nPrefix < 0) return false;
      // The suffix search begins at the prefix's start, so it may overlap the prefix.
      const int nSuffix = FirstOccurrence(m_vecPatternSuffix, nPrefix);
      if (nSuffix < 0) return false;
      m_nFrameStart = nPrefix;
      m_nFrameEnd = nSuffix + static_cast<int>(m_vecPatternSuffix.size()) - 1;
      return true;
    }
    case FRAME_LENGTH_FIELD:
    case FRAME_LENGTH_FIELD_BE:
      // Without a start marker found, the length field is read from the start of the buffer.
      return IsLengthFrameComplete(std::max(LastOccurrence(m_vecStartMarker, n), 0));
    case FRAME_LENGTH_FIELD_ANY: {
      int nStart = LastOccurrence(m_vecStartMarker, n);
      // The end marker is tried only when the start marker is missing and an end marker is set.
      if (nStart < 0 && e != 0) nStart = LastOccurrence(m_vecEndMarker, n);
      return IsLengthFrameComplete(std::max(nStart, 0));
    }
    case FRAME_ANYTHING:
      return true;
    case FRAME_START_OR_PATTERN:
      return LastOccurrence(m_vecStartMarker, n) >= 0 ||
             (LastOccurrence(m_vecPatternPrefix, n) >= 0 && LastOccurrence(m_vecPatternSuffix, n) >= 0);
    case FRAME_ACK_NAK:
      // Each pair counts when both its parts appear anywhere, in any order.
      return (LastOccurrence(m_vecStartMarker, n) >= 0 && LastOccurrence(m_vecEndMarker, n) >= 0) ||
             (LastOccurrence(m_vecPatternPrefix, n) >= 0 && LastOccurrence(m_vecPatternSuffix, n) >= 0);
    case FRAME_CUSTOM:
      return CustomCheckFunction(m_vecBuffer.data(), n, m_nExpectedState);
    default:
      return false;
  }
}

// --- CPortWriter ---

CPortWriter::CPortWriter(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : m_pOwner(pOwner), m_pSystem(pSystem), m_hPort(hPort) {}

// Asserts that no request is pending, so Drop must come before the next Init. The request is
// copied, so the caller's data need not outlive the exchange.
void CPortWriter::Init(const void* pData, DWORD cbData) {
  AssertOrThrow(!m_bPending, "Port already initialized", __FILE__, __LINE__, "CPortWriter::Init");
  m_vecData = Bytes(pData, static_cast<int>(cbData));
  m_nWritten = 0;
  m_bPending = true;
  m_bFinished = false;
  m_dwError = 0;
}

// m_bFinished and m_dwError are left as they are until the next Init.
void CPortWriter::Drop() {
  m_vecData.clear();
  m_nWritten = 0;
  m_bPending = false;
}

// Writes one pass from where the last pass stopped. Returns false when nothing is left or the
// write failed; IsFinished, not this result, tells the caller whether the request is done.
bool CPortWriter::SendToPort() {
  AssertOrThrow(m_bPending, "Port not initialized", __FILE__, __LINE__, "CPortWriter::SendToPort");
  if (m_nWritten >= m_vecData.size()) return false;
  DWORD cbWritten = 0;
  const BYTE* pRest = m_vecData.data() + m_nWritten;
  const DWORD cbRest = static_cast<DWORD>(m_vecData.size()) - m_nWritten;
  if (!writePort(m_hPort, pRest, cbRest, &cbWritten)) {
    const DWORD dwError = GetLastError();
    if (m_pOwner) m_pOwner->LogValue("pfnWritePort - Error ID:", static_cast<int>(dwError));
    SetLastError(ERROR_WRITE_FAULT);
    m_dwError = ERROR_WRITE_FAULT;
    m_bFinished = true;
    return false;
  }
  if (m_pOwner && cbWritten != 0) m_pOwner->LogDataToPrinter(pRest, cbWritten);
  m_dwError = 0;
  m_nWritten += cbWritten;
  return true;
}

// Keeps writing until all is written or half a second has gone by. Running out of time still
// returns true, with the partial count. DWORD subtraction keeps the timing right across tick
// wraparound.
bool CPortWriter::writePort(HANDLE hPort, const BYTE* pData, DWORD cbData, DWORD* pcbWritten) {
  *pcbWritten = 0;
  if (!m_pSystem) return true;
  const DWORD dwStart = m_pSystem->GetTickCount();
  while (*pcbWritten < cbData && m_pSystem->GetTickCount() - dwStart < WRITE_PASS_MS) {
    DWORD cbNow = 0;
    if (!m_pSystem->WritePort(hPort, const_cast<BYTE*>(pData + *pcbWritten), cbData - *pcbWritten, &cbNow))
      return false;
    *pcbWritten += std::min(cbNow, cbData - *pcbWritten);
  }
  return true;
}

// Finished once every byte is written or a write failed; the error out-value is zero in the first
// case.
bool CPortWriter::IsFinished(DWORD* pdwError) {
  AssertOrThrow(m_bPending, "Port not initialized", __FILE__, __LINE__, "CPortWriter::IsFinished");
  if (m_nWritten >= m_vecData.size()) m_bFinished = true;
  if (pdwError) *pdwError = m_dwError;
  return m_bFinished;
}

// --- CPortCommunicator ---

CPortCommunicator::CPortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
    : CPortCommunicator(pSystem, hPort, 0, nullptr, pOwner) {}

CPortCommunicator::CPortCommunicator(CSystem* pSystem, HANDLE hPort, DWORD, CPortReader* pReader, TLog* pOwner)
    : m_pOwner(pOwner),
      m_pPortWriter(std::make_unique<CPortWriter>(pSystem, hPort, pOwner)),
      m_pPortReader(pReader ? pReader : new CPortReader(pSystem, hPort, pOwner)) {}

void CPortCommunicator::Log(const char* pszText) {
  if (m_pOwner) m_pOwner->Log(pszText);
}

void CPortCommunicator::LogValue(const char* pszName, int nValue) {
  if (m_pOwner) m_pOwner->LogValue(pszName, nValue);
}

// Every call writes once more; once writing is finished, the same call also does one read pass. A
// failed write skips reading. Reset at the end drops the request and clears the reader's markers,
// but the reply stays available through GetResponse.
DWORD CPortCommunicator::SendRead() {
  Log("SendRead");
  Log("SendRead: Send data");
  m_pPortWriter->SendToPort();
  Log("SendRead: Check if finished sending");
  DWORD dwError = 0;
  if (!m_pPortWriter->IsFinished(&dwError)) return COMM_IN_PROGRESS;
  LogValue("SendRead : Send finished, err:", static_cast<int>(dwError));
  DWORD dwResult;
  if (dwError != 0) {
    Log("SendRead : Send FAILED");
    dwResult = COMM_SEND_FAILED;
  } else {
    Log("SendRead : Read data");
    m_pPortReader->ReadFromPort();
    Log("SendRead : Check if read finished");
    if (!m_pPortReader->IsComplete()) return COMM_IN_PROGRESS;
    LogValue("SendRead : Read finished, err:", static_cast<int>(m_pPortReader->GetError()));
    dwResult = m_pPortReader->GetError() != 0 ? COMM_READ_FAILED : COMM_COMPLETE;
  }
  Log("SendRead : End communication");
  Reset();
  return Ended(dwResult);
}

// Write-only; on finishing, the written count is given and the request is dropped so the writer
// can take a new one.
DWORD CPortCommunicator::Send(DWORD* pcbWritten) {
  m_pPortWriter->SendToPort();
  DWORD dwError = 0;
  if (!m_pPortWriter->IsFinished(&dwError)) return COMM_IN_PROGRESS;
  if (pcbWritten) *pcbWritten = m_pPortWriter->GetWritten();
  m_pPortWriter->Drop();
  return Ended(dwError != 0 ? COMM_SEND_FAILED : COMM_COMPLETE);
}

// Read-only; the writer is left untouched, so a pending request must be dropped elsewhere.
DWORD CPortCommunicator::Read() {
  m_pPortReader->ReadFromPort();
  if (!m_pPortReader->IsComplete()) return COMM_IN_PROGRESS;
  DWORD dwResult = m_pPortReader->GetError() != 0 ? COMM_READ_FAILED : COMM_COMPLETE;
  m_pPortReader->Reset();
  return Ended(dwResult);
}

void CPortCommunicator::Reset() {
  m_pPortReader->Reset();
  m_pPortWriter->Drop();
}

// Framed, only the frame bounds from the completeness check; otherwise every byte of the last
// reply.
std::string CPortCommunicator::GetResponse(bool bFramed) {
  if (bFramed) return m_pPortReader->GetResponseFrame();
  return std::string(reinterpret_cast<const char*>(m_pPortReader->GetBuffer()), m_pPortReader->GetResponseLength());
}

// Each call allocates a new buffer holding a copy of the reply and hands it to the caller.
CResizeableBuffer* CPortCommunicator::GetResponseBuffer(bool bFramed) {
  std::string strResponse = GetResponse(bFramed);
  auto* pBuffer = new CResizeableBuffer;
  pBuffer->Append(strResponse.data(), static_cast<int>(strResponse.size()));
  return pBuffer;
}

// The abEscAck bytes with the ack terminator become start and end markers; the abEscNak bytes with
// the nak terminator become the pattern pair. Under FRAME_ACK_NAK, either pair completes the
// reply.
void CPortCommunicator::SetAckNakResponse(const BYTE (&abAckTerminator)[3], const BYTE (&abNakTerminator)[3]) {
  static const BYTE abEscAck[] = {0x1B, 0x06};
  static const BYTE abEscNak[] = {0x1B, 0x15};
  CPortReader& reader = *m_pPortReader;
  reader.SetResponseMarkers(abEscAck, sizeof(abEscAck), abAckTerminator, 3, FRAME_ACK_NAK);
  reader.SetPatternBytes(abEscNak, sizeof(abEscNak), abNakTerminator, 3);
}
