/*
 * Cuts incoming bytes into XML requests ended by "</request>", classifies and records each, and
 * answers it. The answer is either a response document built from the configured values or the raw
 * reply set for its command. Attribute values are entity-decoded on the way in; names, message and
 * version are encoded on the way out, while the import and select values go out as given.
 */
#include "MperiaPrinter.h"

#include <cstring>

namespace {

const char REQUEST_END[] = "</request>";
// A request containing none of these element names, each followed by a blank, is taken as a job's
// message.
const char* const STATUS_COMMANDS[] = {"getInstStatus", "getInkLevels", "getSelected", "getPrintCount", "version"};

const std::pair<const char*, char> ENTITIES[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

std::string Decode(const std::string& strValue) {
  std::string strDecoded;
  for (size_t i = 0; i < strValue.size();) {
    bool bEntity = false;
    for (const auto& [pszEntity, ch] : ENTITIES) {
      // Tries each entity at position i. A '&' that starts none of them is copied as it is, so
      // "&x;" stays "&x;".
      if (strValue.compare(i, strlen(pszEntity), pszEntity) != 0) continue;
      strDecoded += ch;
      i += strlen(pszEntity);
      bEntity = true;
      break;
    }
    if (!bEntity) strDecoded += strValue[i++];
  }
  return strDecoded;
}

std::string Encode(const std::string& strValue) {
  std::string strEncoded;
  for (char ch : strValue) {
    bool bEntity = false;
    for (const auto& [pszEntity, chPlain] : ENTITIES) {
      if (ch != chPlain) continue;
      // All five characters are escaped, the single quote included, because attribute values are
      // written in single quotes.
      strEncoded += pszEntity;
      bEntity = true;
      break;
    }
    if (!bEntity) strEncoded += ch;
  }
  return strEncoded;
}

// The value of name='...' in the text.
std::optional<std::string> Attribute(const std::string& strText, const std::string& strName) {
  // The leading blank keeps a name from matching the tail of a longer one: " msg='" is not found
  // in " xmsg='".
  const size_t nStart = strText.find(" " + strName + "='");
  if (nStart == std::string::npos) return std::nullopt;
  // Skips the blank, the name, '=' and the quote, so for "msg" the value starts 6 characters after
  // nStart.
  const size_t nValue = nStart + strName.size() + 3;
  const size_t nEnd = strText.find('\'', nValue);
  // An unterminated value counts as a missing attribute.
  if (nEnd == std::string::npos) return std::nullopt;
  return Decode(strText.substr(nValue, nEnd - nValue));
}

std::string Document(const std::string& strBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n" + strBody + "</response>\n";
}

}  // namespace

// By default there is one head at 0.75, a selected message, both counts, a version and a verdict
// of import 1 and select 1, but no conditions.
CMperiaPrinter::CMperiaPrinter()
    : m_vecInkLevels({{"0.75"}}),
      m_strSelected("Messages\\Carton"),
      m_strTotal("12345"),
      m_strBatch("678"),
      m_strVersion("2.4.1"),
      m_strImport("1"),
      m_strSelect("1") {}

void CMperiaPrinter::SetConditions(std::vector<std::string> vecNames) {
  SetLocked(m_vecConditions, std::move(vecNames));
}
void CMperiaPrinter::SetInkLevels(std::vector<std::vector<std::string>> vecHeads) {
  SetLocked(m_vecInkLevels, std::move(vecHeads));
}
void CMperiaPrinter::SetSelected(std::optional<std::string> strMessage) {
  SetLocked(m_strSelected, std::move(strMessage));
}
void CMperiaPrinter::SetCounts(std::string strTotal, std::string strBatch) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strTotal = std::move(strTotal);
  m_strBatch = std::move(strBatch);
}
void CMperiaPrinter::SetVersion(std::optional<std::string> strVersion) {
  SetLocked(m_strVersion, std::move(strVersion));
}
void CMperiaPrinter::SetMessageVerdict(std::optional<std::string> strImport, std::optional<std::string> strSelect) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strImport = std::move(strImport);
  m_strSelect = std::move(strSelect);
}
void CMperiaPrinter::SetRawAnswer(const std::string& strCommand, const TReply& reply) {
  SetLocked(m_mapRawAnswers[strCommand], reply);
}

std::vector<CMperiaPrinter::TRequest> CMperiaPrinter::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecRequests;
}

int CMperiaPrinter::Requests(const std::string& strCommand) const {
  int nCount = 0;
  for (const TRequest& request : Requests()) nCount += request.strCommand == strCommand;
  return nCount;
}

std::string CMperiaPrinter::AnswerLocked(const TRequest& request) const {
  const std::string& strCommand = request.strCommand;
  // The installation tag is left open so that each answer can add attributes and close it with ">"
  // or "/>".
  const std::string strInstallation = "    <installation name='" + Encode(request.strInstallation) + "'";
  if (strCommand == "getInstStatus") {
    std::string strBody = "  <getInstStatus>\n" + strInstallation + ">\n      <status>\n";
    for (const std::string& strName : m_vecConditions) strBody += "        <" + strName + "/>\n";
    return Document(strBody + "      </status>\n    </installation>\n  </getInstStatus>\n");
  }
  if (strCommand == "getInkLevels") {
    std::string strBody = "  <getInkLevels>\n" + strInstallation + ">\n      <heads>\n";
    for (const auto& vecLevels : m_vecInkLevels) {
      strBody += "        <head>\n";
      for (const std::string& strLevel : vecLevels) strBody += "          <inkLevel>" + strLevel + "</inkLevel>\n";
      strBody += "        </head>\n";
    }
    return Document(strBody + "      </heads>\n    </installation>\n  </getInkLevels>\n");
  }
  if (strCommand == "getSelected") {
    const std::string strMessage = m_strSelected ? " msg='" + Encode(*m_strSelected) + "'" : "";
    return Document("  <getSelected>\n" + strInstallation + strMessage + "/>\n  </getSelected>\n");
  }
  if (strCommand == "getPrintCount")
    return Document("  <getPrintCount>" + (request.strMessage ? m_strBatch : m_strTotal) + "</getPrintCount>\n");
  if (strCommand == "version")
    return Document(m_strVersion ? "  <version version='" + Encode(*m_strVersion) + "'/>\n" : "  <version/>\n");
  // Every other command, which is "message", gets the verdict. With both values unset the response
  // has an empty body.
  std::string strBody;
  if (m_strImport) strBody += "  <import messages='" + *m_strImport + "'/>\n";
  if (m_strSelect) strBody += "  <select ok='" + *m_strSelect + "'/>\n";
  return Document(strBody);
}

void CMperiaPrinter::OnReceived(const std::string& strBytes) {
  m_strPending += strBytes;
  for (;;) {
    const size_t nEnd = m_strPending.find(REQUEST_END);
    if (nEnd == std::string::npos) return;
    // The monitor ends its requests with a line feed, the driver's messages with CR LF.
    size_t nAfter = nEnd + sizeof(REQUEST_END) - 1;
    // Example: "</request>\r\n" consumes both end bytes. If "</request>" or its CR is the last
    // byte received, the request waits for the next chunk, so a request with no byte after it is
    // held.
    if (nAfter < m_strPending.size() && m_strPending[nAfter] == '\r') ++nAfter;
    if (nAfter >= m_strPending.size()) return;
    if (m_strPending[nAfter] == '\n') ++nAfter;
    TRequest request;
    request.strText = m_strPending.substr(0, nAfter);
    m_strPending.erase(0, nAfter);
    request.strCommand = "message";
    // All status commands are checked and the last one found wins, so the order of STATUS_COMMANDS
    // settles ties.
    for (const char* pszCommand : STATUS_COMMANDS)
      if (request.strText.find(std::string("<") + pszCommand + " ") != std::string::npos)
        request.strCommand = pszCommand;
    request.strInstallation = Attribute(request.strText, "instName").value_or("");
    request.strMessage = Attribute(request.strText, "msg");
    m_vecRequests.push_back(request);
    // A raw answer set for the command replaces the generated document. The request is still
    // recorded first.
    auto raw = m_mapRawAnswers.find(request.strCommand);
    if (raw != m_mapRawAnswers.end())
      QueueReplyLocked(raw->second);
    else
      SendLocked(AnswerLocked(request));
  }
}
