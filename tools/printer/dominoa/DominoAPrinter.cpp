/*
 * Simulates a coder speaking a binary request protocol. RequestLength works out a request's length
 * from its command bytes, ScanRequest turns that into a request kind, and Answer builds the reply
 * from the state, level and fault words and from m_mapStores, which maps store numbers to
 * slot-numbered messages. StartDocPort decides per document whether it is the second channel,
 * where every received byte goes to m_strRecallData instead.
 */
#include "DominoAPrinter.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view QUERY{"\x04\x01", 2};
constexpr std::string_view COMMAND{"\x07\x01", 2};
constexpr std::string_view RECALL_COMMAND{"\x06\x01\x02\x36", 4};
constexpr size_t RECALL_COMMAND_LENGTH = 35;
constexpr size_t ADD_HEADER = 12;
constexpr size_t UPDATE_HEADER = 14;
constexpr char ACK = 0x06, NAK = 0x15;

WORD Word(std::string_view bytes, size_t nOffset) {
  // High byte first: bytes 01 D0 give 0x01D0.
  return static_cast<WORD>((BYTE(bytes[nOffset]) << 8) | BYTE(bytes[nOffset + 1]));
}

uint64_t Long(std::string_view bytes, size_t nOffset) {
  uint64_t n = 0;
  for (size_t i = 0; i < 4; ++i) n = (n << 8) | BYTE(bytes[nOffset + i]);
  return n;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string str;
  for (int b : bytes) str += static_cast<char>(b);
  return str;
}

std::string WordBytes(WORD w) { return Bytes({w >> 8, w & 0xFF}); }

std::wstring DefaultName(WORD wSlot) {
  wchar_t szName[16];
  // Slot 7 gives "007.lbl".
  swprintf(szName, 16, L"%03u.lbl", wSlot);
  return szName;
}

// The request's length from its command number, or 0 for no request; the store commands' data
// follow their header, as long as the header's length field says.
size_t RequestLength(std::string_view bytes, bool& bNeedMore) {
  bNeedMore = false;
  // Under four bytes the command is unknown; more is awaited only if they begin one of the three
  // known starts, so 04 waits while 05 is no request.
  if (bytes.size() < 4) {
    bNeedMore = QUERY.substr(0, bytes.size()) == bytes || COMMAND.substr(0, bytes.size()) == bytes ||
                RECALL_COMMAND.substr(0, bytes.size()) == bytes;
    return 0;
  }
  if (bytes.substr(0, 4) == RECALL_COMMAND) return RECALL_COMMAND_LENGTH;
  const WORD wCommand = Word(bytes, 2);
  // A command number not listed below keeps 0, which means no request.
  size_t cbLength = 0;
  if (bytes.substr(0, 2) == QUERY) {
    if (wCommand == 0x9A || wCommand == 0xC7 || wCommand == 0xC8 || wCommand == 0x1D0) cbLength = 4;
    if (wCommand == 0xBC) cbLength = 5;
    if (wCommand == 0xB9 || wCommand == 0x96) cbLength = 7;
  } else if (bytes.substr(0, 2) == COMMAND) {
    if (wCommand == 0x2F) cbLength = 7;
    if (wCommand == 0x14) cbLength = 8;
    if (wCommand == 0x3C) cbLength = 5;
    if (wCommand == 0x3B || wCommand == 0x3A) {
      const size_t cbHeader = wCommand == 0x3B ? ADD_HEADER : UPDATE_HEADER;
      if (bytes.size() < cbHeader) {
        bNeedMore = true;
        return 0;
      }
      // The four-byte length field ends two bytes before the header does and counts two bytes more
      // than the data, which is capped at 1 MiB. An add header (12 bytes) whose field holds 10
      // gives a request of 12 + 8 = 20 bytes; a field under 2 gives the header alone.
      const uint64_t nLength = Long(bytes, cbHeader - 6);
      cbLength = cbHeader + static_cast<size_t>(std::min<uint64_t>(nLength < 2 ? 0 : nLength - 2, 1u << 20));
    }
  }
  // A request known to be longer than what is buffered waits for the next write.
  if (cbLength > bytes.size()) {
    bNeedMore = true;
    return 0;
  }
  return cbLength;
}

}  // namespace

void CDominoAPrinter::SetState(WORD wState, WORD wFault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wState = wState;
  m_wFault = wFault;
}

void CDominoAPrinter::SetLevels(WORD wC7, WORD wC8) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_wC7 = wC7;
  m_wC8 = wC8;
}

void CDominoAPrinter::PutMessage(BYTE nStore, WORD wSlot, const TMessage& message) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapStores[nStore][wSlot] = message;
}

std::map<WORD, CDominoAPrinter::TMessage> CDominoAPrinter::Messages(BYTE nStore) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto store = m_mapStores.find(nStore);
  return store == m_mapStores.end() ? std::map<WORD, TMessage>{} : store->second;
}

std::pair<BYTE, WORD> CDominoAPrinter::Selected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_selected;
}

void CDominoAPrinter::RefuseRecallData(bool bRefuse) { SetLocked(m_bRefuseRecall, bRefuse); }

std::string CDominoAPrinter::RecallData() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strRecallData;
}

BOOL CDominoAPrinter::StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                                   LPBYTE pDocInfo) {
  // Only a document that started in the base class changes the channel flag; a name such as
  // "Label|PORT:16000" makes it the second channel.
  const BOOL bStarted = CRequestScanningPrinter::StartDocPort(port, pPrinterName, dwJobId, dwLevel, pDocInfo);
  const LPCWSTR pName = pDocInfo ? reinterpret_cast<DOC_INFO_1W*>(pDocInfo)->pDocName : nullptr;
  const std::wstring strName = pName ? pName : L"";
  const std::wstring strOption = L"|PORT:16000";
  if (bStarted)
    SetLocked(m_bSecondChannel, strName.size() >= strOption.size() &&
                                    strName.compare(strName.size() - strOption.size(), strOption.size(), strOption) == 0);
  return bStarted;
}

BOOL CDominoAPrinter::EndDocPort(TLowerPort& port) {
  // Cleared before the base class ends the document, so the next one starts on the first channel.
  SetLocked(m_bSecondChannel, false);
  return CRequestScanningPrinter::EndDocPort(port);
}

CDominoAPrinter::TScan CDominoAPrinter::ScanRequest(std::string_view bytes) const {
  // On the second channel everything buffered is one request, whatever its bytes.
  if (m_bSecondChannel) return {EScan::Request, bytes.size(), "recall data"};
  bool bNeedMore = false;
  const size_t cbLength = RequestLength(bytes, bNeedMore);
  if (bNeedMore) return {EScan::NeedMore};
  if (cbLength == 0) return {};
  if (bytes.substr(0, 4) == RECALL_COMMAND) return {EScan::Request, cbLength, "recall"};
  static const std::map<std::string, std::string> kinds = {
      {Bytes({4, 1, 0, 0x9A}), "state"},  {Bytes({4, 1, 0, 0xC7}), "C7"},     {Bytes({4, 1, 0, 0xC8}), "C8"},
      {Bytes({4, 1, 1, 0xD0}), "fault"},  {Bytes({4, 1, 0, 0xBC}), "count"},  {Bytes({4, 1, 0, 0xB9}), "exists"},
      {Bytes({4, 1, 0, 0x96}), "name"},   {Bytes({7, 1, 0, 0x2F}), "content"}, {Bytes({7, 1, 0, 0x14}), "select"},
      {Bytes({7, 1, 0, 0x3C}), "free slot"}, {Bytes({7, 1, 0, 0x3B}), "add"}, {Bytes({7, 1, 0, 0x3A}), "update"}};
  // Every command given a nonzero length by RequestLength has its four bytes in this map, so at()
  // finds it.
  return {EScan::Request, cbLength, kinds.at(std::string(bytes.substr(0, 4)))};
}

std::string CDominoAPrinter::Store(std::string_view request, BYTE nStore, WORD wSlot, size_t cbHeader) {
  TMessage& message = m_mapStores[nStore][wSlot];
  // A slot's existing name is kept; only a new or unnamed message gets the default name.
  if (message.strName.empty()) message.strName = DefaultName(wSlot);
  message.strData = std::string(request.substr(cbHeader));
  return {};
}

std::string CDominoAPrinter::Answer(std::string_view request, const std::string& strKind) {
  if (strKind == "recall data") {
    m_strRecallData += request;
    return std::string(1, m_bRefuseRecall ? NAK : ACK);
  }
  const std::string head(request.substr(0, 4));
  if (strKind == "state") return Bytes({5, 1, 0, 0x9A, 0, 0}) + WordBytes(m_wState);
  // The reply repeats bytes 2 and 3 of the request, so C7 and C8 share one form.
  if (strKind == "C7" || strKind == "C8") return Bytes({5, 1}) + head.substr(2) + WordBytes(strKind == "C7" ? m_wC7 : m_wC8);
  if (strKind == "fault") return Bytes({5, 1, 1, 0xD0}) + WordBytes(m_wFault);
  if (strKind == "recall") return Bytes({9, 1, 2, 0x36, 5});
  // The select request has a byte in front of its store number.
  const BYTE nStore = BYTE(request[strKind == "select" ? 5 : 4]);
  // operator[] creates an empty store for a new number, so the answers below see an empty map.
  std::map<WORD, TMessage>& store = m_mapStores[nStore];
  // The count fits one byte, so more than 255 messages report 255.
  if (strKind == "count") return Bytes({5, 1, 0, 0xBC, 0, static_cast<int>(std::min<size_t>(store.size(), 255))});
  if (strKind == "free slot") {
    // The first free slot from 1 up is offered; slot 0 never is, and with 1 to 255 all taken the
    // error reply is sent.
    for (WORD wSlot = 1; wSlot < 256; ++wSlot)
      if (!store.count(wSlot)) return Bytes({8, 1, 0, 0x3C, 0, wSlot});
    return Bytes({9, 1, 0, 0x3C, 7});
  }
  if (strKind == "add") {
    // The add request gives its slot in one byte at offset 11, the update request in a word at
    // offset 5; both replace any message there.
    Store(request, nStore, BYTE(request[11]), ADD_HEADER);
    return Bytes({8, 1, 0, 0x3B, 0, 0});
  }
  if (strKind == "update") {
    Store(request, nStore, Word(request, 5), UPDATE_HEADER);
    return Bytes({9, 1, 0, 0x3A, 5});
  }
  // Select reads a one-byte slot at offset 7; exists, name and content read a word at offset 5.
  const WORD wSlot = strKind == "select" ? BYTE(request[7]) : Word(request, 5);
  auto message = store.find(wSlot);
  if (strKind == "select") {
    if (message == store.end()) return Bytes({9, 1, 0, 0x14, 7});
    m_selected = {BYTE(request[5]), wSlot};
    return Bytes({9, 1, 0, 0x14, 5});
  }
  if (strKind == "exists") return Bytes({5, 1, 0, 0xB9, message != store.end() ? 1 : 0});
  if (strKind == "name") {
    if (message == store.end() || message->second.bNameFails) return Bytes({9, 1, 0, 0x96, 9});
    // Length in characters, then each character as a word, high byte first.
    std::string strReply = Bytes({5, 1, 0, 0x96}) + WordBytes(static_cast<WORD>(message->second.strName.size()));
    for (wchar_t ch : message->second.strName) strReply += WordBytes(static_cast<WORD>(ch));
    return strReply;
  }
  if (strKind == "content") {
    if (message == store.end()) return Bytes({9, 1, 0, 0x2F, 7});
    std::string strText;
    // Here each character is low byte first, unlike the name reply.
    for (wchar_t ch : message->second.strText) strText += Bytes({ch & 0xFF, (ch >> 8) & 0xFF});
    // The length counts the three zero bytes plus the text and goes out as two words; text "AB" is
    // 4 bytes, so 00 00 00 07.
    const DWORD dwLength = static_cast<DWORD>(3 + strText.size());
    return Bytes({8, 1, 0, 0x2F, 0}) + WordBytes(WORD(dwLength >> 16)) + WordBytes(WORD(dwLength)) +
           Bytes({0, 0, 0}) + strText;
  }
  return {};
}
