// A function that faults inside the module it is built into. Built alone it stands for a module of
// the printer driver; built into a test copy of the monitor it makes the monitor's own module fault.

#include <windows.h>

extern "C" __declspec(dllexport) void CrashTestFault() {
  // Through a volatile pointer the compiler cannot see the null and turn the store into a trap.
  volatile int* volatile pTarget = nullptr;
  *pTarget = 1;
}
