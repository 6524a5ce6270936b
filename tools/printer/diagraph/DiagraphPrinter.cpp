/*
 * Simulates a printer that takes XML job data and answers a few named commands. OnReceived gathers
 * incoming bytes in m_strPending and cuts out each <Command Name='...'>...</Command> element. It
 * records the element's name in m_vecRequests and answers either with bytes set by SetRawAnswer,
 * queued through QueueReplyLocked, or with an element built by AnswerLocked from the setters'
 * fields, wrapped by Envelope.
 */
#include "DiagraphPrinter.h"

#include <algorithm>

namespace {

const char COMMAND_START[] = "<Command Name='";
const char COMMAND_END[] = "</Command>";

// An absent value gives an empty string, so the attribute is left out; Attribute("State", "Idle")
// gives " State='Idle'", with the value inserted as is.
std::string Attribute(const char* pszName, const std::optional<std::string>& strValue) {
  return strValue ? std::string(" ") + pszName + "='" + *strValue + "'" : "";
}

// The printer wraps each answer in an envelope of its own.
std::string Envelope(const std::string& strElement) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Response>\r\n" + strElement + "\r\n</Response>\r\n";
}

}  // namespace

void CDiagraphPrinter::SetState(std::optional<std::string> strState) { SetLocked(m_strState, std::move(strState)); }
void CDiagraphPrinter::SetLabel(std::optional<std::string> strLabel) { SetLocked(m_strLabel, std::move(strLabel)); }
void CDiagraphPrinter::SetProductCount(std::optional<std::string> strCount) {
  SetLocked(m_strProductCount, std::move(strCount));
}
void CDiagraphPrinter::SetConditions(std::vector<TCondition> vecConditions) {
  SetLocked(m_vecConditions, std::move(vecConditions));
}
void CDiagraphPrinter::SetHeads(std::vector<THead> vecHeads) { SetLocked(m_vecHeads, std::move(vecHeads)); }
void CDiagraphPrinter::SetFirmware(std::optional<std::string> strFirmware) {
  SetLocked(m_strFirmware, std::move(strFirmware));
}
void CDiagraphPrinter::SetRawAnswer(const std::string& strCommand, const TReply& reply) {
  // operator[] adds the command's entry on first use; a later call for the same name replaces its
  // bytes.
  SetLocked(m_mapRawAnswers[strCommand], reply);
}

int CDiagraphPrinter::Requests(const std::string& strCommand) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(m_vecRequests.begin(), m_vecRequests.end(), strCommand));
}

std::vector<std::string> CDiagraphPrinter::RequestOrder() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecRequests;
}

// Any other name gives an empty string, which OnReceived takes as no answer.
std::string CDiagraphPrinter::AnswerLocked(const std::string& strCommand) const {
  if (strCommand == "GetStatusInformation") {
    std::string strList;
    for (const TCondition& condition : m_vecConditions)
      strList +=
          "<" + condition.strElement + " ID='" + condition.strId + "'" + Attribute("Text", condition.strText) + "/>";
    return "<StatusData" + Attribute("State", m_strState) + Attribute("Label", m_strLabel) +
           Attribute("ProductCount", m_strProductCount) + "><StatusList>" + strList + "</StatusList></StatusData>";
  }
  if (strCommand == "GetPrintheadConsumeables") {
    std::string strHeads;
    for (const THead& head : m_vecHeads)
      strHeads += "<PrintHead" + Attribute("InkLevel", head.strInkLevel) +
                  Attribute("InkExpirationDate", head.strExpiration) + "/>";
    return "<ConsumableData>" + strHeads + "</ConsumableData>";
  }
  if (strCommand == "GetPrinterConfiguration")
    return "<ConfigurationData" + Attribute("Firmware", m_strFirmware) + "></ConfigurationData>";
  return "";
}

void CDiagraphPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (;;) {
    const size_t nEnd = m_strPending.find(COMMAND_END);
    if (nEnd == std::string::npos) {
      // Job data holds no command: only a possible beginning of one is kept.
      const size_t nStart = m_strPending.rfind('<');
      // Everything before the last '<' is dropped, or everything if there is none; "job<Com" keeps
      // "<Com", so a command split across writes can still be found.
      m_strPending.erase(0, nStart == std::string::npos ? m_strPending.size() : nStart);
      return;
    }
    // Searching back from the end marker takes the nearest start, so job data before it is
    // skipped.
    const size_t nStart = m_strPending.rfind(COMMAND_START, nEnd);
    std::string strCommand;
    if (nStart != std::string::npos) {
      // sizeof counts the closing NUL, hence the minus one; the name runs to the next quote.
      const size_t nName = nStart + sizeof(COMMAND_START) - 1;
      strCommand = m_strPending.substr(nName, m_strPending.find('\'', nName) - nName);
    }
    // The handled part goes up to and including the end marker, whether a name was found or not.
    m_strPending.erase(0, nEnd + sizeof(COMMAND_END) - 1);
    // An end marker with no start before it, or with an empty name, is dropped without being
    // recorded.
    if (strCommand.empty()) continue;
    m_vecRequests.push_back(strCommand);
    // A raw answer set for the name takes the place of the built one, even for names AnswerLocked
    // knows.
    auto raw = m_mapRawAnswers.find(strCommand);
    if (raw != m_mapRawAnswers.end()) {
      QueueReplyLocked(raw->second);
      continue;
    }
    const std::string strAnswer = AnswerLocked(strCommand);
    if (!strAnswer.empty()) SendLocked(Envelope(strAnswer));
  }
}
