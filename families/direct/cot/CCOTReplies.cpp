#include "CCOTReplies.h"

#include "AsciiControl.h"
#include "PrinterStatus.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr LONG STATUS_REMOVE_LABEL = 2003;  // SW followed by L, P, R or T
constexpr DWORD PAGE_NUMBER_BASE = 10000;   // page numbers come back as 1nnnn
constexpr size_t PAGE_DIGITS = 5;
constexpr LONGLONG NUMBER_LIMIT = 0x7FFFFFFF;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A decimal number at the start of the text, with an optional sign; it stops at the first other
// character and saturates rather than wrapping.
LONG DecimalNumber(std::string_view text) {
  bool bNegative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    bNegative = text[0] == '-';
    text.remove_prefix(1);
  }
  LONGLONG llValue = 0;
  for (char ch : text) {
    if (!IsDigit(ch)) break;
    llValue = std::min(llValue * 10 + (ch - '0'), NUMBER_LIMIT);
  }
  return static_cast<LONG>(bNegative ? -llValue : llValue);
}

void CopyText(char (&szText)[256], std::string_view value) {
  const size_t cbCopy = std::min(value.size(), sizeof(szText) - 1);
  memcpy(szText, value.data(), cbCopy);
  szText[cbCopy] = '\0';
}

TCOTPrinterInfo ParseInfo(std::string_view content) {
  TCOTPrinterInfo info;
  while (true) {
    const size_t nEnd = content.find(';');
    const std::string_view field = content.substr(0, nEnd);
    if (field.size() < 2) break;
    const std::string_view value = field.substr(1);
    switch (field[0]) {
      case 'A': info.dwA = static_cast<DWORD>(DecimalNumber(value)); break;
      case 'D': info.dwD = static_cast<DWORD>(DecimalNumber(value)); break;
      case 'M': info.dwM = static_cast<DWORD>(DecimalNumber(value)); break;
      case 'N': CopyText(info.szN, value); break;
      case 'V': CopyText(info.szV, value); break;
      case 'X': info.dwX = value[0] == '2' ? 1 : 0; break;
      default: break;
    }
    if (nEnd == std::string_view::npos) break;
    content.remove_prefix(nEnd + 1);
  }
  return info;
}

// "C" and a status number of one or two digits, or "W" and the peel-mode letters. Anything else is
// no status the printer tells: the printer counts as not reached, never as online (0).
LONG ParseStatus(std::string_view content) {
  if (content.size() >= 2 && content[0] == 'C' && IsDigit(content[1])) {
    LONG nStatus = content[1] - '0';
    if (content.size() >= 3 && IsDigit(content[2])) nStatus = nStatus * 10 + (content[2] - '0');
    return nStatus;
  }
  if (content.size() >= 2 && content[0] == 'W' && std::string_view("LPRT").find(content[1]) != std::string_view::npos)
    return STATUS_REMOVE_LABEL;
  return STATUS_CODE_NO_ANSWER;
}

}  // namespace

void CCOTReplies::TakeMessage(std::string_view message) {
  if (message.empty()) return;
  const std::string_view content = message.substr(1);
  switch (message[0]) {
    case 'B':
      // Content that is no number tells no buffer size: the size is asked again.
      if (!content.empty() && IsDigit(content[0])) bufferSizes.push_back(DecimalNumber(content));
      bufferSizeSeen.push_back(1);
      break;
    case 'I':
      infos.push_back(ParseInfo(content));
      infoSeen.push_back(1);
      break;
    case 'P':
      // A page number is five digits; anything shorter or other is no acknowledgement.
      if (content.size() >= PAGE_DIGITS && std::all_of(content.begin(), content.begin() + PAGE_DIGITS, IsDigit))
        pages.push_back(static_cast<DWORD>(DecimalNumber(content.substr(0, PAGE_DIGITS))) - PAGE_NUMBER_BASE);
      break;
    case 'S': statusCodes.push_back(ParseStatus(content)); break;
    default: break;
  }
}

void CCOTReplies::Take(const BYTE* pData, size_t cbData) {
  m_vecHeld.insert(m_vecHeld.end(), pData, pData + cbData);
  std::vector<BYTE> vecKept;
  size_t i = 0;
  while (i < m_vecHeld.size()) {
    const char ch = static_cast<char>(m_vecHeld[i]);
    if (ch == SOH) {
      const auto itEnd = std::find(m_vecHeld.begin() + static_cast<ptrdiff_t>(i) + 1, m_vecHeld.end(), EOT);
      if (itEnd == m_vecHeld.end()) break;  // the rest of the message is still to come
      const size_t nEnd = static_cast<size_t>(itEnd - m_vecHeld.begin());
      TakeMessage(std::string_view(reinterpret_cast<const char*>(m_vecHeld.data()) + i + 1, nEnd - i - 1));
      i = nEnd + 1;
      continue;
    }
    switch (ch) {
      case ACK: ack.push_back(1); break;
      case BEL: bel.push_back(1); break;
      case ETB: etb.push_back(1); break;
      case EM: em.push_back(1); break;
      case DC1: break;  // XON: flow control, nothing to note
      default: vecKept.push_back(m_vecHeld[i]); break;
    }
    ++i;
  }
  vecKept.insert(vecKept.end(), m_vecHeld.begin() + static_cast<ptrdiff_t>(i), m_vecHeld.end());
  m_vecHeld = std::move(vecKept);
}

void CCOTReplies::CutHeld() {
  if (m_vecHeld.size() > HELD_LIMIT) m_vecHeld.resize(HELD_LIMIT);
}

void CCOTReplies::ClearQueues() {
  for (auto* pQueue : {&ack, &bel, &em, &etb, &infoSeen, &bufferSizeSeen, &pages}) pQueue->clear();
  bufferSizes.clear();
  statusCodes.clear();
  infos.clear();
}

void CCOTReplies::Clear() {
  ClearQueues();
  m_vecHeld.clear();
}
