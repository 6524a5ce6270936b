#pragma once
// What the six Mperia queries share: the XML request naming the installation, the parsing of the
// controller's XML reply, and the error report for replies that cannot be used.

#include "CMperiaMachine.h"

#include <pugixml.hpp>

#include <string>

class CMperiaCommon : public CCommandSenderBaseTemplate<TMperiaStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  // Looks the installation name up when the machine has none yet, then queues the request and
  // arms the reader for the reply.
  void Init(CPortCommunicator& communicator, TMperiaStatusResult& data, DWORD dwFlag) override;
  // An empty frame waits; a frame that is no XML fails with a CommunicationError entry; any other
  // goes to ParseDocument.
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TMperiaStatusResult& data) override;

  // The request: the XML declaration, and in a request element the command element with the
  // installation and the extra attributes; every line ends with a line feed. Text from outside
  // (the installation name, the job path) is escaped for an attribute value.
  std::string BuildRequest(const TMperiaStatusResult& data);

  // Text placed after the installation attribute (already escaped, in UTF-8).
  virtual std::string GetExtraAttributes(const TMperiaStatusResult&) { return ""; }
  virtual DWORD ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult& data) = 0;
  virtual const char* GetCommandName() = 0;
};

// The installation named in the printer's "Info" value (PrinterData / PI_InstallationName), or
// "ProductLine1" when the value, the element or its text is missing.
std::wstring ReadInstallationName(CSystem& system, const std::wstring& strPrinterName);

// The text in UTF-8, with "&", "<", ">", "'" and '"' written as XML entities.
std::string EscapeAttributeUtf8(const std::wstring& strText);

// response / command / its first installation element; none when a step is missing.
pugi::xml_node FindInstallation(const pugi::xml_document& document, const wchar_t* pszCommand);

// A CommunicationError entry (controller code 5, as the "broken" row) saying what the reply lacks,
// with the whole reply; answers SENDER_FAILED.
DWORD ReportMissing(TStatusResult& result, const pugi::xml_document& document, const char* pszWhat);

// The element's first text or CDATA child; empty when it has none.
std::wstring FirstText(const pugi::xml_node& node);
