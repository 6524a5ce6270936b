#pragma once
// Writes a printer's codes into the status block: the status code, the native codes slot by slot
// and never past the block's twelve, and the mark of a printer that was not reached. The
// distinct codes of a reply and the printer's selected job go in with WriteDistinctNativeCodes and
// WriteSelectedJobName (StateMachine.h), which the state-machine families share with the engine.

#include "PrinterStatus.h"

#include <cstddef>

// The query did not reach the printer: -1 as the status code and as the first native code.
void WriteNotReached(TPrinterStatus& status);
// The port cannot answer, so nothing was asked: -10 as the status code and the first native code.
void WriteNotBidirectional(TPrinterStatus& status);

class CStatusBlockWriter {
public:
  // Writes from slot nFirstSlot on; a family whose engine already marked the first slot of a
  // printer it did not reach starts behind it.
  explicit CStatusBlockWriter(TPrinterStatus& status, size_t nFirstSlot = 0);

  // The code into the next slot; false (and nothing written) once the twelve are full.
  bool Add(SHORT nCode);
  // The code into the next slot unless a slot written before holds it already.
  bool AddOnce(SHORT nCode);
  // The status code becomes the block's first native code.
  void TakeStatusCodeFromFirst();
  // The status code, unless this writer has set one already.
  void SetStatusCodeOnce(LONG nCode);
  size_t Count() const { return m_nSlot - m_nFirstSlot; }

  // The block's twenty 16-bit code slots, the twelve native codes followed by the eight levels,
  // as the coder families that report more words than codes number them. WideSlot asks for a slot
  // below the twentieth; writes past it are dropped.
  static WORD& WideSlot(TPrinterStatus& status, size_t nSlot);
  static void WriteWideSlot(TPrinterStatus& status, size_t nSlot, WORD wValue);
  static constexpr size_t WIDE_SLOTS = PRINTER_STATUS_NATIVE_CODES + PRINTER_STATUS_LEVELS;

private:
  TPrinterStatus& m_Status;
  size_t m_nFirstSlot;
  size_t m_nSlot;
  bool m_bStatusCodeSet = false;
};
