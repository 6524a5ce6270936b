/*
 * Holds the part all three Diagraph queries share. Init sends the query's command text and arms
 * the reader for a custom frame keyed by the query's state. ParseResponse loads that frame as XML
 * and hands the document to the query's own Parse.
 */
#include "CDiagraphOPCUACommandSender.h"

#include "TextFunctions.h"

#include <cstring>

void CDiagraphOPCUACommandSender::Init(CPortCommunicator& communicator, TDiagraphOPCUAStatusResult&, DWORD) {
  const char* pszRequest = GetRequest();
  // strlen leaves out the terminating NUL, so only the command element's characters are written.
  communicator.Writer().Init(pszRequest, static_cast<DWORD>(strlen(pszRequest)));
  CPortReader& reader = communicator.Reader();
  // No start or end markers are set; FRAME_CUSTOM lets the reader's CustomCheckFunction decide
  // where the frame lies. The expected state below tells it which reply element to look for.
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = GetState();
}

DWORD CDiagraphOPCUACommandSender::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TDiagraphOPCUAStatusResult& data) {
  TStatusResult& result = *context.m_pResult;
  pugi::xml_document document;
  // The reply is loaded with its explicit size, so it need not end in a NUL.
  const pugi::xml_parse_result parsed = document.load_buffer(strReply.data(), strReply.size());
  if (!parsed) {
    result.AddStatus(SyntaxError, WidenReplyText(parsed.description()));
    return SENDER_FAILED;
  }
  Parse(document, result, data);
  return SENDER_DONE;
}
