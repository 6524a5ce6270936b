/*
 * Implements the simulated printer as a lower port monitor whose entry points all take one mutex.
 * Writes are recorded into m_strReceived and the open document, then handed to OnReceived, which
 * matches the Answer rules against the unanswered bytes and queues replies as timed chunks in
 * m_dqChunks. ReadPort hands those chunks out, at most one per call and only once its ready tick
 * has passed, and it waits on m_cvReply only in network-port mode. Scripted failures are used up
 * through TFailure::Take, and StartDocPort can be held on m_cvStartDoc so a test can act while a
 * document start is blocked.
 */
#include "SimulatedPrinter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

// Uses up one scripted failure per call; once dwCount reaches zero, calls pass and the last error
// is left alone. For example, FailNextWrites(2, e) makes two writes fail with e and lets the third
// succeed.
bool CSimulatedPrinter::TFailure::Take() {
  if (dwCount == 0) return false;
  --dwCount;
  SetLastError(dwError);
  return true;
}

// The linear search keeps one rule per request string, so a later call replaces the reply in place
// and keeps the rule's position, which matters because OnReceived tries the rules in vector order.
void CSimulatedPrinter::Answer(const std::string& strRequest, const TReply& reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (TRule& rule : m_vecRules) {
    if (rule.strRequest == strRequest) {
      rule.reply = reply;
      return;
    }
  }
  m_vecRules.push_back({strRequest, reply});
}

void CSimulatedPrinter::QueueReply(const TReply& reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  QueueReplyLocked(reply);
}

// All chunks of one reply share one ready tick, so the delay holds back the first chunk and the
// later ones are ready with it. For example, a reply with dwDelayMs 200 queued at tick 1000 makes
// every chunk readable at 1200; the notify wakes a network-port read waiting in ReadPort.
void CSimulatedPrinter::QueueReplyLocked(const TReply& reply) {
  ULONGLONG ullReady = GetTickCount64() + reply.dwDelayMs;
  for (const std::string& strChunk : reply.vecChunks) m_dqChunks.push_back({strChunk, ullReady});
  m_cvReply.notify_all();
}

// Switched off, the answer is dropped for good; silent, it is kept in m_vecHeld without its delay.
void CSimulatedPrinter::SendLocked(const std::string& strBytes) {
  if (strBytes.empty() || m_bSwitchedOff) return;
  if (m_bSilent)
    m_vecHeld.push_back(strBytes);
  else
    QueueReplyLocked(Whole(strBytes, m_dwAnswerDelayMs));
}

void CSimulatedPrinter::DelayAnswers(DWORD dwDelayMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dwAnswerDelayMs = dwDelayMs;
}

void CSimulatedPrinter::SetSilent(bool bSilent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSilent = bSilent;
  if (bSilent) return;
  // Held answers are released in their order of arrival and are ready at once, because Whole is
  // called without the answer delay.
  for (const std::string& strHeld : m_vecHeld) QueueReplyLocked(Whole(strHeld));
  m_vecHeld.clear();
}

void CSimulatedPrinter::SwitchOff(bool bOff) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSwitchedOff = bOff;
}

void CSimulatedPrinter::FailNextOpen(DWORD dwError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failOpen = {1, dwError};
}

void CSimulatedPrinter::FailNextStartDocs(DWORD dwCount, DWORD dwError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failStartDoc = {dwCount, dwError};
}

void CSimulatedPrinter::FailNextWrites(DWORD dwCount, DWORD dwError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failWrite = {dwCount, dwError};
}

void CSimulatedPrinter::FailNextReads(DWORD dwCount, DWORD dwError) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failRead = {dwCount, dwError};
}

void CSimulatedPrinter::LimitWrites(DWORD cbMaxPerWrite) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cbMaxPerWrite = cbMaxPerWrite;
}

void CSimulatedPrinter::WaitLikeANetworkPort(DWORD dwReadTimeoutMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bNetworkPort = true;
  m_dwNetworkReadTimeoutMs = dwReadTimeoutMs;
}

// The last SetPortTimeOuts wins and only its constant part counts; before any call, the value
// given to WaitLikeANetworkPort is used.
DWORD CSimulatedPrinter::ReadTimeoutLocked() const {
  return m_vecTimeouts.empty() ? m_dwNetworkReadTimeoutMs : m_vecTimeouts.back().ReadTotalTimeoutConstant;
}

void CSimulatedPrinter::HoldStartDoc() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bHoldStartDoc = true;
}

void CSimulatedPrinter::ReleaseStartDoc() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bHoldStartDoc = false;
  m_cvStartDoc.notify_all();
}

// Returns true once some StartDocPort is blocked in its wait, and false if dwTimeoutMs passes
// first.
bool CSimulatedPrinter::WaitUntilStartDocHeld(DWORD dwTimeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvStartDoc.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                               [this] { return m_nStartDocsWaiting > 0; });
}

void CSimulatedPrinter::DuringNextEmptyWrite(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_duringEmptyWrite = std::move(call);
}

std::vector<CSimulatedPrinter::TDocument> CSimulatedPrinter::Documents() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecDocuments;
}

std::string CSimulatedPrinter::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strReceived;
}

std::vector<COMMTIMEOUTS> CSimulatedPrinter::Timeouts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecTimeouts;
}

int CSimulatedPrinter::OpenCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nOpens;
}

int CSimulatedPrinter::CloseCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nCloses;
}

size_t CSimulatedPrinter::UnreadReplyBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t cbUnread = 0;
  for (const TChunk& chunk : m_dqChunks) cbUnread += chunk.strBytes.size();
  return cbUnread;
}

int CSimulatedPrinter::WriteCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nWrites;
}

int CSimulatedPrinter::ReadCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nReads;
}

int CSimulatedPrinter::EndDocCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nEndDocs;
}

int CSimulatedPrinter::MostOpenDocuments() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nMostOpenDocuments;
}

TLowerPort* CSimulatedPrinter::OpenPort(LPCWSTR) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_failOpen.Take()) return nullptr;
  ++m_nOpens;
  return new TLowerPort;
}

BOOL CSimulatedPrinter::StartDocPort(TLowerPort&, LPCWSTR, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // While the start is held, wait releases the lock with m_nStartDocsWaiting still raised, and
  // that raised count is what WaitUntilStartDocHeld looks for.
  ++m_nStartDocsWaiting;
  m_cvStartDoc.notify_all();
  m_cvStartDoc.wait(lock, [this] { return !m_bHoldStartDoc; });
  --m_nStartDocsWaiting;
  // The scripted failure is checked only after the hold, so a held start can still fail, and a
  // failed start records no document.
  if (m_failStartDoc.Take()) return FALSE;
  m_vecDocuments.push_back({DocumentName(dwLevel, pDocInfo), dwJobId, {}, false});
  // m_nOpenDocuments counts documents started and not ended. For example, two starts with no end
  // between them make MostOpenDocuments 2.
  m_nMostOpenDocuments = std::max(m_nMostOpenDocuments, ++m_nOpenDocuments);
  return TRUE;
}

BOOL CSimulatedPrinter::WritePort(TLowerPort&, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) {
  // An empty write first runs the DuringNextEmptyWrite callback. swap empties the slot, so the
  // callback runs once; it runs outside the lock on a thread of its own so it can call into this
  // printer, and join makes the write return only after it has finished.
  if (cbData == 0) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      call.swap(m_duringEmptyWrite);
    }
    if (call) std::thread(call).join();
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  *pcbWritten = 0;
  ++m_nWrites;
  // The write counts even when it fails, and a failed write records no bytes.
  if (m_failWrite.Take()) return FALSE;
  // The limit trims what is taken, and *pcbWritten reports the shortened count, so the caller has
  // to send the rest again. For example, a limit of 4 with 10 bytes takes 4; the default MAXDWORD
  // leaves each write whole.
  cbData = std::min(cbData, m_cbMaxPerWrite);
  std::string strBytes(reinterpret_cast<const char*>(pData), cbData);
  m_strReceived += strBytes;
  // Bytes go only to the newest document and only while it has not ended; writes outside a
  // document still reach m_strReceived.
  if (!m_vecDocuments.empty() && !m_vecDocuments.back().bEnded) m_vecDocuments.back().strData += strBytes;
  *pcbWritten = cbData;
  // Switched off, the bytes are still recorded but never reach the rules, so they are not
  // answered, even after the printer is switched on again.
  if (!m_bSwitchedOff) OnReceived(strBytes);
  return TRUE;
}

void CSimulatedPrinter::OnReceived(const std::string& strBytes) {
  m_strUnanswered += strBytes;
  // Repeats until no rule matches. Each pass takes the first rule whose request occurs anywhere in
  // the unanswered bytes, queues its reply and drops everything up to the end of the match. For
  // example, "xxABCyy" with a rule for "ABC" queues one reply and leaves "yy".
  for (bool bAnswered = true; bAnswered;) {
    bAnswered = false;
    for (const TRule& rule : m_vecRules) {
      size_t nFound = m_strUnanswered.find(rule.strRequest);
      if (nFound == std::string::npos) continue;
      QueueReplyLocked(rule.reply);
      m_strUnanswered.erase(0, nFound + rule.strRequest.size());
      bAnswered = true;
      break;
    }
  }
}

BOOL CSimulatedPrinter::ReadPort(TLowerPort&, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  std::unique_lock<std::mutex> lock(m_mutex);
  *pcbRead = 0;
  ++m_nReads;
  if (m_failRead.Take()) return FALSE;
  // Waits until the front chunk is ready or the deadline passes. The wake time is worked out again
  // each round because a reply queued in the meantime may be ready sooner. For example, a 3000 ms
  // time-out with a chunk ready in 200 ms sleeps about 200 ms and then breaks.
  if (m_bNetworkPort) {
    const ULONGLONG ullDeadline = GetTickCount64() + ReadTimeoutLocked();
    for (ULONGLONG ullNow = GetTickCount64(); ullNow < ullDeadline; ullNow = GetTickCount64()) {
      ULONGLONG ullWake = ullDeadline;
      if (!m_dqChunks.empty()) {
        if (m_dqChunks.front().ullReadyTick <= ullNow) break;
        ullWake = std::min(ullWake, m_dqChunks.front().ullReadyTick);
      }
      m_cvReply.wait_for(lock, std::chrono::milliseconds(ullWake - ullNow));
    }
  }
  // Without network mode, or once the deadline has passed, an empty or not-yet-ready queue gives a
  // successful read of zero bytes.
  if (m_dqChunks.empty() || m_dqChunks.front().ullReadyTick > GetTickCount64()) return TRUE;
  TChunk& chunk = m_dqChunks.front();
  // A read takes only the first cbBuffer bytes of the front chunk, and the rest stays at the
  // front. For example, a 10-byte chunk read into a 4-byte buffer arrives as 4, 4 and 2 bytes.
  DWORD cbCopy = static_cast<DWORD>(std::min<size_t>(cbBuffer, chunk.strBytes.size()));
  memcpy(pBuffer, chunk.strBytes.data(), cbCopy);
  chunk.strBytes.erase(0, cbCopy);
  if (chunk.strBytes.empty()) m_dqChunks.pop_front();
  *pcbRead = cbCopy;
  return TRUE;
}

BOOL CSimulatedPrinter::EndDocPort(TLowerPort&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_nEndDocs;
  // Ends the newest document still open; an EndDocPort with no document open is only counted.
  auto open = std::find_if(m_vecDocuments.rbegin(), m_vecDocuments.rend(),
                           [](const TDocument& document) { return !document.bEnded; });
  if (open != m_vecDocuments.rend()) {
    open->bEnded = true;
    --m_nOpenDocuments;
  }
  return TRUE;
}

BOOL CSimulatedPrinter::SetPortTimeOuts(TLowerPort&, const COMMTIMEOUTS& timeouts) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecTimeouts.push_back(timeouts);
  return TRUE;
}

void CSimulatedPrinter::ClosePort(TLowerPort&) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_nCloses;
}
