#pragma once
// A simulated Kortho printer. It acknowledges the batch start and batch complete commands with
// "^.2.40000002OK" and reports "^.2.40000016PRINT_COMPLETE" a while after the batch started; its
// acknowledgements can come split over two reads.

#include "RequestScanningPrinter.h"

class CKorthoPrinter : public CRequestScanningPrinter {
public:
  static constexpr const char* BATCH_START = "^R..S0000011BATCH_START";
  static constexpr const char* BATCH_COMPLETE = "^R..S0000014BATCH_COMPLETE";

  void SetSplitAnswers(bool bSplit);
  void SetPrintCompleteDelay(DWORD dwDelayMs);

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  bool m_bSplit = false;
  DWORD m_dwPrintDelayMs = 200;
};
