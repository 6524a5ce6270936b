#pragma once
// A simulated Imaje ink-jet coder: it answers each query "!S<group>" CR LF with the group's eight
// flags, or, while it only acknowledges, with ACK alone.

#include "SimulatedPrinter.h"

#include <map>

class CImajePrinter : public CSimulatedPrinter {
public:
  void SetFlags(int nGroup, const std::string& strFlags);  // groups not set answer "00000000"
  void SetAckOnly(bool bAckOnly);
  int Requests(int nGroup) const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::map<int, std::string> m_mapFlags;
  std::map<int, int> m_mapRequests;
  bool m_bAckOnly = false;
  std::string m_strPending;  // the start of a query cut by the end of a write
};
