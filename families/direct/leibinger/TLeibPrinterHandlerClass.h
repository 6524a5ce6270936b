#pragma once
// The port handler of the Leibinger ink-jet coders (language id 26). They have no status query. At
// the driver's marker ESC "##" 06 the handler reads away what the printer sent back, so that its
// answers to the job's commands do not pile up.

#include "TPortHandlerClass.h"

class TLeibPrinterHandlerClass : public TPortHandlerClass {
public:
  static constexpr DWORD DRAIN_READS = 5;
  static constexpr DWORD DRAIN_MS = 100;
  static constexpr DWORD DRAIN_BUFFER_SIZE = 256;

  TLeibPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // The drain, in mode 6.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetStatusFromPrinter(DWORD*, TPrinterStatus*, DWORD, DWORD) override { return 0; }
};
