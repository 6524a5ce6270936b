#pragma once
// Scoped guards for the monitor's Windows locks, so that every path out of a function, an
// exception included, releases what it took.

#include <windows.h>

// Holds a critical section from construction to destruction; Leave and Enter let a long
// operation give it up for a while.
class CCriticalSectionLock {
public:
  explicit CCriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { Enter(); }
  ~CCriticalSectionLock() {
    if (m_bHeld) LeaveCriticalSection(&m_cs);
  }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

  void Enter() {
    EnterCriticalSection(&m_cs);
    m_bHeld = true;
  }
  void Leave() {
    m_bHeld = false;
    LeaveCriticalSection(&m_cs);
  }

private:
  CRITICAL_SECTION& m_cs;
  bool m_bHeld = false;
};

// The one global lock of the monitor (port opening, job start and end). It is created on first use
// and never deleted: handlers may still take it while the library unloads.
CRITICAL_SECTION& GetMonitorLock();
