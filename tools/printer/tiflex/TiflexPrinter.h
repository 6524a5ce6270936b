#pragma once
// A simulated Tiflex print station: "~HX" CR LF is answered with its XML status document, a Root
// element that lists the errors, warnings and information items by id.

#include "RequestScanningPrinter.h"

class CTiflexPrinter : public CRequestScanningPrinter {
public:
  static constexpr const char* STATUS_REQUEST = "~HX\r\n";

  // The document's items: ids of errors and warnings, and the information items as XML.
  void SetItems(const std::vector<std::string>& vecErrors, const std::vector<std::string>& vecWarnings,
                const std::string& strInfoItems);
  // The whole answer, as it is.
  void SetDocument(const std::string& strDocument);
  int Queries() const;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string m_strDocument = "<Root><Errors num=\"0\"/><Warnings num=\"0\"/><Info num=\"0\"/></Root>";
};
