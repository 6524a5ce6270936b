#pragma once
// The pages a COT printer has not acknowledged yet. Every data packet sent after a page was opened
// is kept with that page, so that the whole page can go out again when the printer signals trouble;
// a page leaves the list when the printer acknowledges it.

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

struct TCOTPacket {
  LONG nPage = -1;           // -1: opened by the settings record
  std::vector<BYTE> vecData;  // the wire packets sent for it, headers included
  DWORD bEnd = 0;            // the last packet of a page
};

enum ECOTPageEnd : DWORD {
  PAGE_END_NONE = 0,
  PAGE_END_LIST_FULL = 1,
  PAGE_END_DONE = 2,
};

class CCOTPacketList {
public:
  static constexpr DWORD XPP1_LIMIT = 3;
  static constexpr DWORD XPP2_LIMIT = 1024;

  void Reset();  // no packets, limit XPP2_LIMIT, no page end
  TCOTPacket& Append(LONG nPage);
  size_t Size() const { return m_vecPackets.size(); }
  bool Full() const { return m_vecPackets.size() >= m_dwLimit; }
  TCOTPacket* Last() { return m_vecPackets.empty() ? nullptr : m_vecPackets.back().get(); }
  // Drops the first packet of that page, if any.
  void RemovePage(LONG nPage);

  // The packets to send again, oldest first; they stay in the list.
  void FillResend();
  TCOTPacket* FirstResend() { return m_dqResend.empty() ? nullptr : m_dqResend.front(); }
  void DropFirstResend();
  void ClearResend() { m_dqResend.clear(); }
  bool ResendEmpty() const { return m_dqResend.empty(); }

  DWORD m_dwLimit = XPP2_LIMIT;
  DWORD m_dwPageCounter = 0;  // 1 up to the limit, then 1 again
  DWORD m_dwPageEnd = PAGE_END_NONE;

private:
  std::vector<std::unique_ptr<TCOTPacket>> m_vecPackets;
  std::deque<TCOTPacket*> m_dqResend;
};
