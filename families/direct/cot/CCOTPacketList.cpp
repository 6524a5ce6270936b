/*
 * Keeps the unacknowledged packets in send order, each owned by the vector, while the resend queue
 * only points into them; Reset empties both and restores the xpp2 limit, FillResend queues every
 * kept packet, and RemovePage drops a packet from both.
 */
#include "CCOTPacketList.h"

#include <algorithm>

void CCOTPacketList::Reset() {
  m_dqResend.clear();
  m_vecPackets.clear();
  m_dwLimit = XPP2_LIMIT;
  m_dwPageEnd = PAGE_END_NONE;
}

TCOTPacket& CCOTPacketList::Append(LONG nPage) {
  m_vecPackets.push_back(std::make_unique<TCOTPacket>());
  m_vecPackets.back()->nPage = nPage;
  return *m_vecPackets.back();
}

void CCOTPacketList::RemovePage(LONG nPage) {
  const auto it = std::find_if(m_vecPackets.begin(), m_vecPackets.end(),
                               [&](const std::unique_ptr<TCOTPacket>& pPacket) { return pPacket->nPage == nPage; });
  if (it == m_vecPackets.end()) return;
  // A page being resent is acknowledged now: it is not sent again.
  m_dqResend.erase(std::remove(m_dqResend.begin(), m_dqResend.end(), it->get()), m_dqResend.end());
  // Erased only after the resend queue lost its pointer, since erasing frees the packet that
  // pointer refers to.
  m_vecPackets.erase(it);
}

// Any earlier resend order is replaced; the set-up packet (page -1) is queued first if it is still
// kept.
void CCOTPacketList::FillResend() {
  m_dqResend.clear();
  for (const auto& pPacket : m_vecPackets) m_dqResend.push_back(pPacket.get());
}

void CCOTPacketList::DropFirstResend() {
  if (!m_dqResend.empty()) m_dqResend.pop_front();
}
