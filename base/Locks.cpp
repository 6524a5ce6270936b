#include "Locks.h"

// Created behind a function-local static, so the section is initialised once on first use.
CRITICAL_SECTION& GetMonitorLock() {
  struct TMonitorLock {
    CRITICAL_SECTION cs;
    TMonitorLock() { InitializeCriticalSection(&cs); }
  };
  static TMonitorLock* pLock = new TMonitorLock;  // never deleted, see Locks.h
  return pLock->cs;
}
