/*
 * Reads the version attribute of response/version. A missing element fails the query, but an empty
 * or absent attribute stores nothing and still succeeds.
 */
#include "CMperiaFirmware.h"

DWORD CMperiaFirmware::ParseDocument(const pugi::xml_document& document, TStatusResult& result, TMperiaStatusResult&) {
  const pugi::xml_node version = document.child(L"response").child(L"version");
  if (!version) return ReportMissing(result, document, "<version>");
  const std::wstring strVersion = version.attribute(L"version").value();
  if (!strVersion.empty()) result.AddValue(FirmwareVersion, TParameterValue(strVersion));
  return SENDER_DONE;
}
