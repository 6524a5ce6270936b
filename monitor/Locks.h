#pragma once
// Scoped guards for the monitor's Windows locks, so that every path out of a function, an
// exception included, releases what it took.

#include <windows.h>

class CCriticalSectionLock {
public:
  explicit CCriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~CCriticalSectionLock() { LeaveCriticalSection(&m_cs); }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
  CRITICAL_SECTION& m_cs;
};

// The one global lock of the monitor (port opening, job start and end). It is created on first use
// and never deleted: handlers may still take it while the library unloads.
CRITICAL_SECTION& GetMonitorLock();
