#pragma once
// A printer inside the test process, behind a lower port monitor of its own: it records the
// documents, bytes and time-outs it receives and answers from a script, so a test reads as a
// conversation with the printer. Printer families add simulators derived from it.

#include "LowerPortMonitor.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CSimulatedPrinter : public CLowerPortMonitor {
public:
  struct TDocument {
    std::wstring strName;  // the document name with any "|..." port options behind it
    DWORD dwJobId = 0;
    std::string strData;  // the bytes written while it was open
    bool bEnded = false;
  };

  // One answer of the printer. Each read returns at most one chunk, so a reply split into chunks
  // arrives over several reads; the first chunk is ready dwDelayMs after the reply was queued.
  struct TReply {
    std::vector<std::string> vecChunks;
    DWORD dwDelayMs = 0;
  };
  static TReply Whole(std::string strBytes, DWORD dwDelayMs = 0) { return {{std::move(strBytes)}, dwDelayMs}; }

  // --- The script ---
  // Whenever the bytes received since the last answer contain strRequest, reply is queued. A second
  // call for the same request replaces its reply; a request without a rule is never answered.
  void Answer(const std::string& strRequest, const TReply& reply);
  void QueueReply(const TReply& reply);
  void FailNextOpen(DWORD dwError);
  void FailNextStartDocs(DWORD dwCount, DWORD dwError);
  void FailNextWrites(DWORD dwCount, DWORD dwError);
  void LimitWrites(DWORD cbMaxPerWrite);  // each write takes at most this many bytes (0: none)
  void FailNextReads(DWORD dwCount, DWORD dwError);
  // A silent printer takes every request and answers none until it speaks again; then it sends
  // what it held, in order.
  void SetSilent(bool bSilent);
  // A printer switched off, its cable out or its network gone: the port takes every write, but the
  // printer gets none of it and answers nothing, then or later. Switched on again, it answers what
  // it gets from then on.
  virtual void SwitchOff(bool bOff);
  // A network port: a read with nothing to read waits for the printer's answer up to the read
  // time-out the monitor set last (ReadTotalTimeoutConstant; dwReadTimeoutMs until it sets one) and
  // returns as soon as bytes are there. Otherwise an empty read returns at once.
  void WaitLikeANetworkPort(DWORD dwReadTimeoutMs = 3000);
  // A family simulator's answers are ready only this long after the request came.
  void DelayAnswers(DWORD dwDelayMs);
  void HoldStartDoc();     // StartDocPort waits until ReleaseStartDoc
  void ReleaseStartDoc();
  bool WaitUntilStartDocHeld(DWORD dwTimeoutMs);  // a StartDocPort is waiting
  // The next write of no bytes (the one a job's end on a network port makes before its lower
  // document closes) returns only after call has run, on a thread of its own as another spooler
  // thread would run it.
  void DuringNextEmptyWrite(std::function<void()> call);

  // --- What happened ---
  std::vector<TDocument> Documents() const;
  std::string Received() const;  // every byte written, documents or not
  std::vector<COMMTIMEOUTS> Timeouts() const;
  int OpenCount() const;
  int CloseCount() const;
  int EndDocCount() const;
  int MostOpenDocuments() const;  // the most documents open at the same time
  int WriteCount() const;  // write calls, failed and empty ones included
  int ReadCount() const;   // read calls, failed and empty ones included
  size_t UnreadReplyBytes() const;  // the printer's answers not read yet

  // --- CLowerPortMonitor ---
  TLowerPort* OpenPort(LPCWSTR pName) override;
  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                    LPBYTE pDocInfo) override;
  BOOL WritePort(TLowerPort& port, const BYTE* pData, DWORD cbData, LPDWORD pcbWritten) override;
  BOOL ReadPort(TLowerPort& port, BYTE* pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override;
  BOOL EndDocPort(TLowerPort& port) override;
  BOOL SetPortTimeOuts(TLowerPort& port, const COMMTIMEOUTS& timeouts) override;
  void ClosePort(TLowerPort& port) override;

protected:
  // Called with the lock held for every accepted write; the default runs the Answer rules.
  virtual void OnReceived(const std::string& strBytes);
  void QueueReplyLocked(const TReply& reply);
  // Changes a field of the printer's state under its lock.
  template <class T, class U>
  void SetLocked(T& field, U&& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    field = std::forward<U>(value);
  }
  // A family simulator's answer: queued at once, held while the printer is silent, or never sent
  // while it is switched off.
  void SendLocked(const std::string& strBytes);
  // Whether the printer is switched off (SwitchOff): a family simulator whose printer hands over
  // anything besides its answers (a record of its lower port) hands over nothing then.
  bool IsSwitchedOffLocked() const { return m_bSwitchedOff; }

  mutable std::mutex m_mutex;

private:
  bool m_bSilent = false;
  bool m_bSwitchedOff = false;
  std::vector<std::string> m_vecHeld;
  struct TRule {
    std::string strRequest;
    TReply reply;
  };
  struct TChunk {
    std::string strBytes;
    ULONGLONG ullReadyTick = 0;
  };
  // A failure injected for the next dwCount calls.
  struct TFailure {
    DWORD dwCount = 0;
    DWORD dwError = 0;
    bool Take();  // true (and the last error set) when this call fails
  };

  // The read time-out of a network port: how long an empty read waits for the printer.
  DWORD ReadTimeoutLocked() const;

  std::condition_variable m_cvStartDoc;
  std::condition_variable m_cvReply;  // an answer was queued
  DWORD m_dwAnswerDelayMs = 0;
  bool m_bNetworkPort = false;
  DWORD m_dwNetworkReadTimeoutMs = 0;
  std::vector<TRule> m_vecRules;
  std::string m_strUnanswered;
  std::deque<TChunk> m_dqChunks;
  TFailure m_failOpen, m_failStartDoc, m_failWrite, m_failRead;
  std::function<void()> m_duringEmptyWrite;
  bool m_bHoldStartDoc = false;
  int m_nStartDocsWaiting = 0;
  std::vector<TDocument> m_vecDocuments;
  std::string m_strReceived;
  std::vector<COMMTIMEOUTS> m_vecTimeouts;
  int m_nOpens = 0, m_nCloses = 0, m_nEndDocs = 0, m_nWrites = 0, m_nReads = 0;
  int m_nOpenDocuments = 0, m_nMostOpenDocuments = 0;
  DWORD m_cbMaxPerWrite = MAXDWORD;
};
