#pragma once
// The port handler of the Domino ink-jet coders (language id 17). The coder is asked with single
// bytes: 0E for its status ("Ink status :" and a digit), 15 for its printed-quantity counter, and
// 11 00 00 to clear that counter. At the start of each section of a job the counter is cleared and a
// coder out of ink stops the job; at the section's status marker the job waits until the coder has
// printed the section's labels.

#include "TPortHandlerClass.h"

class TDominoPrinterHandlerClass : public TPortHandlerClass {
public:
  TDominoPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  DWORD UseFamilyParserFirst() override { return 1; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // The counter read in a job counts only for that job's sections.
  bool AbandonExchanges() override;

  // The coder's status into nStatus and the block's status code (when given): 1 when asked, also
  // when no status came within the routine's time (the block then says the coder was not reached);
  // 0 when the request could not be sent or read back (last error 30).
  DWORD GetStatusFromDomino(LONG& nStatus, TPrinterStatus* pStatus);
  // The counter into m_nQuantity; 0 when no counter came within the routine's time.
  DWORD GetQuantityFromDomino();
  // 1 once the coder reports a cleared counter; 0 when it did not within the routine's time.
  DWORD ClearCounterOnDomino();
  // The status digit behind "Ink status :" in a reply ("1" followed by "00" is 2); false when the
  // reply has none.
  static bool FindInkStatus(const BYTE* pReply, DWORD cbReply, LONG& nStatus);

  WORD Quantity() const { return m_nQuantity; }

private:
  // One request, tried up to five times within the routine's time; false sets last error 30.
  bool Send(const void* pData, DWORD cbData, DWORD dwStart);
  // One read of the lower port, tried up to five times within the routine's time; false sets last
  // error 30.
  bool Read(BYTE* pBuffer, DWORD cbBuffer, DWORD& cbRead, DWORD dwStart);
  bool InTime(DWORD dwStart);
  // The counter of a reply of at least two bytes: its last two, little-endian.
  bool TakeQuantity(const BYTE* pReply, DWORD cbReply);

  WORD m_nQuantity = 0;
};
