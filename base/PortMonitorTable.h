#pragma once
// The lower port monitor's function table as a language monitor receives and keeps it.

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <cstddef>

// MONITOR2 up to and including pfnSendRecvBidiDataFromPort: the part every spooler since Windows XP
// hands over. Newer headers append the Windows 7 entries, which an older spooler's table does not
// have, so the monitor copies and keeps exactly these 160 bytes.
struct TPortMonitorTable {
  DWORD cbSize;
  decltype(MONITOR2::pfnEnumPorts) pfnEnumPorts;
  decltype(MONITOR2::pfnOpenPort) pfnOpenPort;
  decltype(MONITOR2::pfnOpenPortEx) pfnOpenPortEx;
  decltype(MONITOR2::pfnStartDocPort) pfnStartDocPort;
  decltype(MONITOR2::pfnWritePort) pfnWritePort;
  decltype(MONITOR2::pfnReadPort) pfnReadPort;
  decltype(MONITOR2::pfnEndDocPort) pfnEndDocPort;
  decltype(MONITOR2::pfnClosePort) pfnClosePort;
  decltype(MONITOR2::pfnAddPort) pfnAddPort;
  decltype(MONITOR2::pfnAddPortEx) pfnAddPortEx;
  decltype(MONITOR2::pfnConfigurePort) pfnConfigurePort;
  decltype(MONITOR2::pfnDeletePort) pfnDeletePort;
  decltype(MONITOR2::pfnGetPrinterDataFromPort) pfnGetPrinterDataFromPort;
  decltype(MONITOR2::pfnSetPortTimeOuts) pfnSetPortTimeOuts;
  decltype(MONITOR2::pfnXcvOpenPort) pfnXcvOpenPort;
  decltype(MONITOR2::pfnXcvDataPort) pfnXcvDataPort;
  decltype(MONITOR2::pfnXcvClosePort) pfnXcvClosePort;
  decltype(MONITOR2::pfnShutdown) pfnShutdown;
  decltype(MONITOR2::pfnSendRecvBidiDataFromPort) pfnSendRecvBidiDataFromPort;
};

constexpr DWORD MONITOR2_TABLE_SIZE = 160;
// The size a Windows 2000 (5.0) spooler expects: cbSize and the 18 entries up to pfnShutdown,
// counted without alignment padding.
constexpr DWORD MONITOR2_TABLE_SIZE_W2K = 148;

static_assert(sizeof(TPortMonitorTable) == MONITOR2_TABLE_SIZE);
static_assert(offsetof(TPortMonitorTable, pfnShutdown) == offsetof(MONITOR2, pfnShutdown));
static_assert(offsetof(TPortMonitorTable, pfnSendRecvBidiDataFromPort) ==
              offsetof(MONITOR2, pfnSendRecvBidiDataFromPort));
