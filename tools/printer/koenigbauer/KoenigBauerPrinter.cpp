/*
 * Collects what it is sent until a GP end tag arrives, then finds the query named in that block.
 * It counts the query and answers it from a map of element values, or with the raw reply a test
 * set for that query. A document start arms a one-time greeting, which is sent before the next
 * answer. Blocks naming no known query are dropped.
 */
#include "KoenigBauerPrinter.h"

namespace {

const char BLOCK_START[] = "<GP>";
const char BLOCK_END[] = "</GP>";
const char GREETING[] = "<GP><MSG>Connection Accepted</MSG></GP>";

}  // namespace

CKoenigBauerPrinter::CKoenigBauerPrinter() {
  m_mapValues = {{"MAINSTATE", "0x18"},          {"STATE", "0x0"},          {"PRINTSERVER", "PS 3.2.1"},
                 {"aName", "label\\Carton.txt"}, {"GLOBCOUNTER", "0012345"}, {"PRODCOUNTER", "678"}};
}

void CKoenigBauerPrinter::SetValue(const std::string& strTag, std::optional<std::string> strValue) {
  // operator[] creates the entry when missing, so any tag can be set; passing no value makes
  // Element leave that element out.
  SetLocked(m_mapValues[strTag], std::move(strValue));
}

void CKoenigBauerPrinter::SetRawAnswer(const std::string& strQuery, const TReply& reply) {
  SetLocked(m_mapRawAnswers[strQuery], reply);
}

void CKoenigBauerPrinter::SetGreeting(bool bGreeting) { SetLocked(m_bGreeting, bGreeting); }

int CKoenigBauerPrinter::Requests(const std::string& strQuery) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto entry = m_mapRequests.find(strQuery);
  return entry != m_mapRequests.end() ? entry->second : 0;
}

BOOL CKoenigBauerPrinter::StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel,
                                       LPBYTE pDocInfo) {
  const BOOL bStarted = CSimulatedPrinter::StartDocPort(port, pPrinterName, dwJobId, dwLevel, pDocInfo);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Each document is a new connection to the coder.
  if (bStarted && m_bGreeting) m_bGreetingDue = true;
  return bStarted;
}

std::string CKoenigBauerPrinter::Element(const std::string& strTag) const {
  auto value = m_mapValues.find(strTag);
  // A missing tag and an empty optional both give an empty string, so the answer simply lacks that
  // element.
  if (value == m_mapValues.end() || !value->second) return "";
  return "<" + strTag + ">" + *value->second + "</" + strTag + ">\n";
}

std::string CKoenigBauerPrinter::AnswerLocked(const std::string& strQuery) const {
  if (strQuery == "MAINSTATE") return "<GP>\n" + Element("MAINSTATE") + "<SYS>\n" + Element("STATE") + "</SYS>\n</GP>";
  if (strQuery == "VERSION") return "<GP>\n<VERSION>\n" + Element("PRINTSERVER") + "</VERSION>\n</GP>";
  // Every query other than MAINSTATE and VERSION gets the label answer; from OnReceived only
  // LABPRV reaches it.
  return "<GP>\n<LABPRV>\n" + Element("aName") + Element("GLOBCOUNTER") + Element("PRODCOUNTER") + "</LABPRV>\n</GP>";
}

void CKoenigBauerPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (size_t nEnd; (nEnd = m_strPending.find(BLOCK_END)) != std::string::npos;) {
    // The nearest "<GP>" before the end tag starts the block. Without one the block is empty, and
    // its bytes are discarded unanswered.
    const size_t nStart = m_strPending.rfind(BLOCK_START, nEnd);
    const std::string strBlock = nStart == std::string::npos ? "" : m_strPending.substr(nStart, nEnd - nStart);
    // sizeof counts the terminating NUL, hence the minus one; everything through the end tag is
    // consumed.
    m_strPending.erase(0, nEnd + sizeof(BLOCK_END) - 1);
    std::string strQuery;
    // The last match in this list wins, so a block naming both MAINSTATE and LABPRV counts as
    // LABPRV.
    for (const char* pszQuery : {"MAINSTATE", "VERSION", "LABPRV"})
      if (strBlock.find(std::string("<") + pszQuery + ">") != std::string::npos) strQuery = pszQuery;
    if (strQuery.empty()) continue;
    // The count rises before any greeting or answer, and also when a raw reply replaces the
    // answer.
    ++m_mapRequests[strQuery];
    if (m_bGreetingDue) {
      SendLocked(GREETING);
      m_bGreetingDue = false;
    }
    auto raw = m_mapRawAnswers.find(strQuery);
    if (raw != m_mapRawAnswers.end())
      QueueReplyLocked(raw->second);
    else
      SendLocked(AnswerLocked(strQuery));
  }
}
