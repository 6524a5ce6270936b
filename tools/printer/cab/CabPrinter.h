#pragma once
// A simulated Cab label printer. It answers the status request ESC 's' CR LF with its nine-character
// status line and CR; when the request is followed by ESC 'z' CR LF (the SQX printers), its twelve
// extended flags follow the status on the same line. The status lines can be scripted: each
// request takes the next one, and the last one stays.

#include "SimulatedPrinter.h"

#include <deque>

class CCabPrinter : public CSimulatedPrinter {
public:
  static const std::string STATUS_REQUEST;  // ESC 's' CR LF
  static const std::string FLAGS_REQUEST;   // ESC 'z' CR LF

  // Status lines such as "Y-NNNNNNN": online, no error letter, seven flags (the last: printing).
  void SetStatus(std::deque<std::string> dqStatus);
  // Twelve 'Y' or 'N' characters.
  void SetFlags(const std::string& strFlags);
  int Requests() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::deque<std::string> m_dqStatus = {"Y-NNNNNNN"};
  std::string m_strFlags = "NNNNNNNNNNNN";
  int m_nRequests = 0;
  std::string m_strPending;  // data behind the last request, which may start the next one
};
