#pragma once
// A simulated Epson colour ink-jet label printer. It answers the "~H(" status queries, which come
// without a terminator between or inside the job data, each with one STX ... ETX frame built from
// state a test sets: error, operation and panel codes, the buffer flag, firmware and counters,
// the four inks (black, cyan, magenta, yellow) with levels, expiry dates, semaphores and cartridge
// ids, the maintenance box and the warnings.

#include "RequestScanningPrinter.h"

#include <array>
#include <vector>

class CEpsonPrinter : public CRequestScanningPrinter {
public:
  // The queries the printer knows, as the printer counts them.
  enum EQuery {
    QUERY_ERROR,            // "~H(SEA,E"
    QUERY_OPERATION,        // "~H(SMA,S"
    QUERY_BUFFER,           // "~H(SPB,F"
    QUERY_PANEL,            // "~H(SPA,O"
    QUERY_FIRMWARE,         // "~H(IMF,V"
    QUERY_PRINT_COUNT,      // "~H(SCN,L"
    QUERY_PRINT_LENGTH,     // "~H(SCN,C"
    QUERY_INK_LEVELS,       // "~H(ZIQ"
    QUERY_INK_EXPIRY,       // "~H(ZIC"
    QUERY_CLEANING_LEVEL,   // "~H(Z MN"
    QUERY_INK_SEMAPHORES,   // "~H(QIQ"
    QUERY_CLEANING_SEMAPHORE,  // "~H(QMN"
    QUERY_WARNINGS,         // "~H(QWN"
    QUERY_CARTRIDGE_IDS,    // "~H(ZIA"
    QUERY_KINDS
  };
  static constexpr size_t INKS = 4;  // black, cyan, magenta, yellow

  // The printer's own codes: the error ("NE" none), the operation mode ("WT" waiting, "PR"
  // printing, "PS" paused, ...) and the panel state ("NW" nothing to report).
  void SetError(const std::string& strCode);
  void SetOperation(const std::string& strCode);
  void SetPanel(const std::string& strCode);
  void SetBufferFull(bool bFull);
  void SetFirmware(const std::string& strFirmware);
  void SetCounters(DWORD dwLabels, DWORD dwCentimetres);
  // Percentages, written as two hexadecimal digits.
  void SetInkLevels(const std::array<BYTE, INKS>& abyPercent);
  void SetCleaningLevel(BYTE byPercent);
  // An ink's expiry: the year counted from 2003 and the month; 0 for a cartridge that has none.
  void SetInkExpiry(size_t nInk, BYTE byYearsFrom2003, BYTE byMonth);
  // Semaphores: "RH", "RM", "RL", "RN", "RR" (replace), "NA" (missing).
  void SetInkSemaphores(const std::array<std::string, INKS>& astrSemaphores);
  void SetCleaningSemaphore(const std::string& strSemaphore);
  void SetWarnings(const std::vector<std::string>& vecCodes);  // "IC1", "MNF", ...
  void SetCartridgeIds(const std::array<std::string, INKS>& astrIds);

  int Requests(EQuery eQuery) const;
  std::vector<EQuery> Queries() const;  // every query received, in order

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string ReplyTo(EQuery eQuery) const;

  std::string m_strError = "NE";
  std::string m_strOperation = "WT";
  std::string m_strPanel = "NW";
  bool m_bBufferFull = false;
  std::string m_strFirmware = "1.10.3";
  DWORD m_dwLabels = 18240;
  DWORD m_dwCentimetres = 91250;
  std::array<BYTE, INKS> m_abyLevels = {80, 60, 40, 100};
  BYTE m_byCleaningLevel = 45;
  std::array<BYTE, INKS> m_abyExpiryYears = {0x16, 0x16, 0x17, 0x16};
  std::array<BYTE, INKS> m_abyExpiryMonths = {3, 10, 1, 12};
  std::array<std::string, INKS> m_astrSemaphores = {"RH", "RM", "RL", "RH"};
  std::string m_strCleaningSemaphore = "RL";
  std::vector<std::string> m_vecWarnings;
  std::array<std::string, INKS> m_astrIds = {"K24031207", "C24031188", "M24030951", "Y24040302"};
  std::vector<EQuery> m_vecQueries;
};
