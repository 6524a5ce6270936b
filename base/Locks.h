#pragma once
// Scoped guards for the monitor's Windows locks, so that every path out of a function, an
// exception included, releases what it took.
//
// The lock order. A thread that holds more than one lock took them in this order, and never takes
// one that stands above a lock it holds:
//   1. a handler's lock (TPortHandlerClassCommon::m_csHandler): one job, query or transfer at a
//      time on the handler;
//   2. the port record's lock (TPortContext::m_csContext, the handler's m_pContextLock): the
//      port's handler table and current handler;
//   3. the monitor lock (GetMonitorLock below): the port's count of open lower documents, which
//      all handlers of a port share; it is held for a few instructions at a time, never across a
//      wait for a printer, a port or the spooler (the port's state word needs no lock: a claim on
//      it is one atomic step, CPortClaim);
//   4. the log's locks, innermost, in the order TLog names them: communication dump, print-stream
//      dump, main log file; beside them a handler's status lock (m_mtxStatus), held only to copy
//      the stored status in or out.
// The set of open port records (PortContext.cpp) stands apart: it is taken with none of 1 to 3
// held, and none of them is taken under it. The look-up of a port's shared part (SharedPartOf)
// takes a lock of its own, innermost, for the look-up alone.
//
// A job's start that waits for the port holds none of these: it only tries the lock of the
// handler that holds the status application's document (TryEnterCriticalSection), so a call of
// the application in progress is never held up by the waiting job, and a refused start returns
// without waiting for one.

#include <windows.h>

#include <mutex>

// Holds a critical section from construction to destruction; Leave and Enter let a long
// operation give it up for a while.
class CCriticalSectionLock {
public:
  explicit CCriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { Enter(); }
  // Takes the lock only when no other thread holds it (IsHeld says whether it was taken).
  CCriticalSectionLock(CRITICAL_SECTION& cs, std::try_to_lock_t) : m_cs(cs), m_bHeld(TryEnterCriticalSection(&cs)) {}
  ~CCriticalSectionLock() {
    if (m_bHeld) LeaveCriticalSection(&m_cs);
  }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

  void Enter() {
    EnterCriticalSection(&m_cs);
    m_bHeld = true;
  }
  bool IsHeld() const { return m_bHeld; }
  void Leave() {
    m_bHeld = false;
    LeaveCriticalSection(&m_cs);
  }

private:
  CRITICAL_SECTION& m_cs;
  bool m_bHeld = false;
};

// The one global lock of the monitor (what the handlers of a port share, see above). It is created
// on first use and never deleted: handlers may still take it while the library unloads.
CRITICAL_SECTION& GetMonitorLock();
