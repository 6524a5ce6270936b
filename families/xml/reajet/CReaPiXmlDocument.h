#pragma once
// A REA-PI reply loaded for XPath queries.

#include <pugixml.hpp>

#include <string>

class CReaPiXmlDocument {
public:
  // Parses the text (the encoding detected); on failure the error text says why.
  bool Load(const std::string& strText);
  // Parses only the last <REA-JET> ... </REA-JET> of the text: the printer may have sent
  // something before its answer.
  bool LoadLastEnvelope(const std::string& strText);

  pugi::xml_document m_document;
  bool m_bParsed = false;
  std::wstring m_strError;
};

// The text of the first node the XPath selects (of its first text or CDATA child for an
// element; empty for an attribute); false when it selects nothing.
bool GetXPathText(const CReaPiXmlDocument& document, const wchar_t* pszXPath, std::wstring& strText);
// The integer of the first node the XPath selects, decimal or hexadecimal after 0x; 0 when none.
int GetXPathInt(const pugi::xml_node& node, const wchar_t* pszXPath);
