/*
 * Asks for the version block and stores the inner text of its PRINTSERVER tag, only widened, as
 * the firmware version. A reply without that tag fails through ReportMissingTag.
 */
#include "CKBAFirmware.h"

#include "TextFunctions.h"

const char* CKBAFirmware::GetRequest() { return "<GP>\n<VERSION></VERSION>\n</GP>"; }

DWORD CKBAFirmware::Parse(const std::string& strReply, TStatusResult& result) {
  const TXmlTagContent content = FindXmlTag(strReply, 0, "PRINTSERVER");
  if (!content.Found()) return ReportMissingTag(result, strReply, "PRINTSERVER");
  const std::string strVersion = strReply.substr(static_cast<size_t>(content.nPosition), content.nLength);
  result.AddValue(FirmwareVersion, TParameterValue(WidenReplyText(strVersion)));
  return SENDER_DONE;
}
