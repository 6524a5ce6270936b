#pragma once
// A simulated Imaje ink-jet coder: it answers each query "!S<group>" CR LF with the group's eight
// flags, or, while it only acknowledges, with ACK alone.

#include "RequestScanningPrinter.h"

#include <map>

class CImajePrinter : public CRequestScanningPrinter {
public:
  void SetFlags(int nGroup, const std::string& strFlags);  // groups not set answer "00000000"
  void SetAckOnly(bool bAckOnly);
  int Requests(int nGroup) const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::map<int, std::string> m_mapFlags;
  bool m_bAckOnly = false;
};
