#pragma once
// A simulated Cab label printer. It answers the status request ESC 's' CR LF with its nine-character
// status line and CR; when the request is followed by ESC 'z' CR LF (the SQX printers), its twelve
// extended flags follow the status on the same line. The status lines can be scripted: each
// request takes the next one, and the last one stays.

#include "RequestScanningPrinter.h"

#include <deque>

class CCabPrinter : public CRequestScanningPrinter {
public:
  static const std::string STATUS_REQUEST;  // ESC 's' CR LF
  static const std::string FLAGS_REQUEST;   // ESC 'z' CR LF

  // Status lines such as "Y-NNNNNNN": online, no error letter, seven flags (the last: printing).
  void SetStatus(std::deque<std::string> dqStatus);
  // Twelve 'Y' or 'N' characters.
  void SetFlags(const std::string& strFlags);
  int Requests() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::deque<std::string> m_dqStatus = {"Y-NNNNNNN"};
  std::string m_strFlags = "NNNNNNNNNNNN";
};
