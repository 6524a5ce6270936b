#pragma once
// A simulated Domino ink-jet coder. 0E asks its status, answered "Ink status : " and the status
// text and CR LF; 15 asks its printed-quantity counter, answered with the counter as two bytes,
// little-endian; 11 00 00 clears the counter (no answer). The coder prints one label between two
// counter requests, so the counter grows by one after each answer.

#include "RequestScanningPrinter.h"

class CDominoPrinter : public CRequestScanningPrinter {
public:
  static constexpr const char* STATUS = "status";
  static constexpr const char* QUANTITY = "quantity";
  static constexpr const char* CLEAR = "clear";

  void SetInkStatus(const std::string& strStatus);
  void SetCounter(WORD wCounter);
  // The counter answers in order (kept at the last).
  std::vector<WORD> CounterAnswers() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strInkStatus = "0";
  WORD m_wCounter = 0;
  std::vector<WORD> m_vecCounterAnswers;
};
