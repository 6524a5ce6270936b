/*
 * Simulates a printer that answers XML status requests. OnReceived collects incoming bytes until a
 * request's closing tag arrives, then cuts out that request, counts it by its type word and
 * replies. The reply is either the raw reply set by a test or a document that ResponseLocked
 * builds from the operation state, statuses, parameters and consumables. The setters change that
 * state under m_mutex.
 */
#include "XmlStatusPrinter.h"

namespace {

const char REQUEST_START[] = "<?xml";
const char REQUEST_END[] = "</StatusRequest>";

std::string Attribute(const char* pszName, const std::string& strValue) {
  // An empty value leaves the whole attribute out, including its leading space.
  return strValue.empty() ? "" : std::string(" ") + pszName + "=\"" + strValue + "\"";
}

std::string ParameterElement(const CXmlStatusPrinter::TParameter& parameter, const char* pszIndent) {
  return std::string(pszIndent) + "<Parameter Id=\"" + parameter.strId + "\" Value=\"" + parameter.strValue + "\"" +
         Attribute("Unit", parameter.strUnit) + "/>\r\n";
}

}  // namespace

void CXmlStatusPrinter::SetOperationState(const std::string& strWord) { SetLocked(m_strOperationState, strWord); }

void CXmlStatusPrinter::SetStatuses(std::vector<TStatus> vecStatuses) {
  SetLocked(m_vecStatuses, std::move(vecStatuses));
}

void CXmlStatusPrinter::SetParameters(std::vector<TParameter> vecParameters) {
  SetLocked(m_vecParameters, std::move(vecParameters));
}

void CXmlStatusPrinter::SetConsumables(std::vector<TConsumable> vecConsumables) {
  SetLocked(m_vecConsumables, std::move(vecConsumables));
}

void CXmlStatusPrinter::SetRawReply(const TReply& reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bRawReply = true;
  m_rawReply = reply;
}

// Only the flag is lowered here; the stored reply is kept until SetRawReply replaces it.
void CXmlStatusPrinter::ClearRawReply() { SetLocked(m_bRawReply, false); }

std::string CXmlStatusPrinter::Response() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ResponseLocked();
}

// Takes no lock of its own; Response wraps it in one. Each list is written in its stored order,
// and an empty list leaves only its open and close tags.
std::string CXmlStatusPrinter::ResponseLocked() const {
  std::string strXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StatusResponse>\r\n  <version>2.2</version>\r\n";
  strXml += "  <OperationState>" + m_strOperationState + "</OperationState>\r\n  <Statuses>\r\n";
  for (const TStatus& status : m_vecStatuses)
    strXml += "    <Status Message=\"" + status.strMessage + "\"" + Attribute("Type", status.strType) + "/>\r\n";
  strXml += "  </Statuses>\r\n  <Parameters>\r\n";
  for (const TParameter& parameter : m_vecParameters) strXml += ParameterElement(parameter, "    ");
  strXml += "  </Parameters>\r\n  <Consumables>\r\n";
  for (const TConsumable& consumable : m_vecConsumables) {
    strXml += "    <Consumable Id=\"" + consumable.strId + "\">\r\n";
    for (const TParameter& parameter : consumable.vecParameters) strXml += ParameterElement(parameter, "      ");
    strXml += "    </Consumable>\r\n";
  }
  return strXml + "  </Consumables>\r\n</StatusResponse>\r\n";
}

int CXmlStatusPrinter::Requests(const std::string& strType) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto entry = m_mapRequests.find(strType);
  return entry != m_mapRequests.end() ? entry->second : 0;
}

std::string CXmlStatusPrinter::LastRequest() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strLastRequest;
}

void CXmlStatusPrinter::OnReceived(const std::string& strBytes) {
  // Bytes wait here until a closing tag is complete, so a request split over several writes is
  // handled when its last part arrives.
  m_strPending += strBytes;
  // A request is a whole document; job data between requests are no request.
  for (size_t nEnd; (nEnd = m_strPending.find(REQUEST_END)) != std::string::npos;) {
    // The request reaches past the closing tag and, if one follows directly, a CRLF.
    nEnd += sizeof(REQUEST_END) - 1;
    if (m_strPending.compare(nEnd, 2, "\r\n") == 0) nEnd += 2;
    // The nearest declaration at or before the end marks the start, and the buffer's beginning is
    // used when there is none. Everything up to the end is then dropped, including any job data in
    // front of the start.
    const size_t nStart = m_strPending.rfind(REQUEST_START, nEnd);
    const std::string strRequest = m_strPending.substr(nStart == std::string::npos ? 0 : nStart,
                                                       nEnd - (nStart == std::string::npos ? 0 : nStart));
    m_strPending.erase(0, nEnd);
    m_strLastRequest = strRequest;
    const size_t nType = strRequest.find("<type>");
    const size_t nTypeEnd = strRequest.find("</type>");
    // Takes the text between <type> and </type>, skipping the six bytes of the open tag, so
    // "<type>full</type>" gives "full". A request without both tags is counted under the empty
    // word.
    const std::string strType =
        nType != std::string::npos && nTypeEnd > nType ? strRequest.substr(nType + 6, nTypeEnd - nType - 6) : "";
    // The count is taken before replying, so requests answered with the raw reply are counted the
    // same way.
    ++m_mapRequests[strType];
    if (m_bRawReply)
      QueueReplyLocked(m_rawReply);
    else
      SendLocked(ResponseLocked());
  }
}
