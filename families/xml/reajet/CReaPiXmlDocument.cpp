/*
 * Loads REA-PI replies into a pugixml document and reads single values from it by XPath. Load
 * records its outcome in m_bParsed and a readable error in m_strError, and the free functions
 * query the loaded m_document.
 */
#include "CReaPiXmlDocument.h"

bool CReaPiXmlDocument::Load(const std::string& strText) {
  m_strError.clear();
  const pugi::xml_parse_result result = m_document.load_buffer(strText.data(), strText.size());
  m_bParsed = static_cast<bool>(result);
  if (!m_bParsed) {
    m_strError = L"Error parsing printer response: ";
    // The parser's description is widened one character at a time into the wide error text.
    for (const char* p = result.description(); *p; ++p) m_strError += static_cast<wchar_t>(*p);
  }
  return m_bParsed;
}

bool CReaPiXmlDocument::LoadLastEnvelope(const std::string& strText) {
  const size_t nStart = strText.rfind("<REA-JET>");
  const size_t nEnd = strText.rfind("</REA-JET>");
  // Without a complete last envelope the empty text is parsed, so the outcome and the error text
  // come from the parser like any other failure.
  if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart) return Load(std::string());
  // 10 is the length of </REA-JET>, so the close tag stays inside the parsed text.
  return Load(strText.substr(nStart, nEnd + 10 - nStart));
}

bool GetXPathText(const CReaPiXmlDocument& document, const wchar_t* pszXPath, std::wstring& strText) {
  strText.clear();
  const pugi::xpath_node selected = document.m_document.select_node(pszXPath);
  if (!selected) return false;
  if (selected.node()) {
    const pugi::xml_node node = selected.node();
    // A text node selected directly gives its own value; an element gives its first text child, or
    // empty text when it has none.
    strText = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata ? node.value()
                                                                                    : node.text().get();
  }
  return true;
}

int GetXPathInt(const pugi::xml_node& node, const wchar_t* pszXPath) {
  const pugi::xpath_node selected = node.select_node(pszXPath);
  // Empty or non-numeric text also gives 0, so 0 cannot tell a missing node from a zero value.
  return selected.node() ? selected.node().text().as_int() : 0;
}
