/*
 * Simulates a Tiflex print station that answers each "~HX" CR LF with one stored XML document.
 * SetDocument replaces that document as given, and SetItems rebuilds it from id lists.
 */
#include "TiflexPrinter.h"

namespace {

std::string List(const char* pszName, const std::vector<std::string>& vecIds) {
  // The errors "E1" and "E2" give <Errors num="2"><Item id="E1" desc=""/><Item id="E2"
  // desc=""/></Errors>; an empty list gives num="0" and no items.
  std::string strList = std::string("<") + pszName + " num=\"" + std::to_string(vecIds.size()) + "\">";
  for (const std::string& strId : vecIds) strList += "<Item id=\"" + strId + "\" desc=\"\"/>";
  return strList + "</" + pszName + ">";
}

}  // namespace

void CTiflexPrinter::SetItems(const std::vector<std::string>& vecErrors, const std::vector<std::string>& vecWarnings,
                              const std::string& strInfoItems) {
  // The Info count is fixed at 1 whatever strInfoItems holds.
  SetDocument("<?xml version=\"1.0\"?>\r\n<Root>" + List("Errors", vecErrors) + List("Warnings", vecWarnings) +
              "<Info num=\"1\">" + strInfoItems + "</Info></Root>\r\n");
}

void CTiflexPrinter::SetDocument(const std::string& strDocument) { SetLocked(m_strDocument, strDocument); }

int CTiflexPrinter::Queries() const { return RequestCount(STATUS_REQUEST); }

CTiflexPrinter::TScan CTiflexPrinter::ScanRequest(std::string_view bytes) const {
  return ScanFixed(bytes, STATUS_REQUEST, STATUS_REQUEST);
}

std::string CTiflexPrinter::Answer(std::string_view, const std::string&) { return m_strDocument; }
