#pragma once
// What a COT printer sends back, as the monitor collects it: single control bytes (ACK, BEL, ETB,
// EM) and SOH <kind> ... EOT messages (B buffer size, I printer info, P acknowledged page, S
// status). Each reply of a kind lands in that kind's queue; the bytes of a message still arriving
// and the bytes no reply starts with are held for the next read.

#include <windows.h>

#include <deque>
#include <string_view>
#include <vector>

// The printer's info reply: fields of a letter and a value, separated by ';'.
struct TCOTPrinterInfo {
  DWORD dwD = 0;
  char szN[256] = {};
  char szV[256] = {};
  DWORD dwM = 0;
  DWORD dwA = 0;
  DWORD dwX = 0;  // 1: the printer speaks xpp2 (X2), 0: xpp1 (X1)
};
static_assert(sizeof(TCOTPrinterInfo) == 528, "the info record holds two 256-byte texts and four numbers");

class CCOTReplies {
public:
  // The held bytes a read may add to, and how many bytes a read may add.
  static constexpr size_t HELD_LIMIT = 4096;
  static constexpr size_t READ_LIMIT = 4096;

  // Adds bytes read from the port and sorts every whole reply into its queue. Exactly the bytes of
  // the replies taken are removed: a stray byte stays where it is, so nothing behind it is counted
  // twice.
  void Take(const BYTE* pData, size_t cbData);
  // The held bytes a read goes behind: cut to HELD_LIMIT first.
  void CutHeld();
  const std::vector<BYTE>& Held() const { return m_vecHeld; }

  void ClearQueues();
  void Clear();  // the queues and the held bytes

  std::deque<DWORD> ack, bel, em, etb;
  std::deque<DWORD> infoSeen, bufferSizeSeen;
  std::deque<LONG> bufferSizes;
  std::deque<LONG> statusCodes;
  std::deque<DWORD> pages;
  std::deque<TCOTPrinterInfo> infos;

private:
  void TakeMessage(std::string_view message);  // the kind letter and the content, without SOH and EOT
  std::vector<BYTE> m_vecHeld;
};
