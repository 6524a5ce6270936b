#pragma once
// Imaje ink-jet coders: "!S" and a group number asks one group of eight status flags, answered as
// eight '0'/'1' characters. The handler asks the groups of its language, takes the first raised
// flag as the coder's status and refuses further job data when that flag is an error.

#include "TDirectQueryHandlerClass.h"

#include <string>

// The flag field of a reply: the eight digits behind the last character that is not a digit,
// moved to the front of the record and the rest zeroed; without eight such digits the reply stays.
void FindImajeFlagField(BYTE (&abRecord)[100]);
// Whether the code of a raised flag is one that stops the coder.
bool IsImajeErrorFlag(DWORD dwCode);

// A status query asks every group of the language before it answers.
class TImajePrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TImajePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  // Every group of the handler's language into the block's status code; an error flag sets
  // *pdwActivity (when given) to ACTIVITY_PRINTER_ERROR. The poll ends in one call.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;

  // Asks one flag group; true when a reply came (its flag field, or the reply as it came, in the
  // record, always zero-terminated). A round writes the request and reads once; a coder that only
  // acknowledges is asked again, up to ten tries and five seconds.
  bool QueryFlags(DWORD dwGroup, BYTE (&abRecord)[100]);
  // Asks every group of the language: the first raised flag's code, 0 when none is raised.
  bool ReadStatus(DWORD dwBiDirType, LONG& nStatus, TPrinterStatus* pStatus);

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;

private:
  std::string m_strRequest;  // "!S", the group, CR LF
};
