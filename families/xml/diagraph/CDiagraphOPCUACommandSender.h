#pragma once
// What the three Diagraph OPC UA queries share: a command element sent as is, the reader armed for
// the reply element of the query, and the reply loaded as XML.

#include "CDiagraphOPCUAMachine.h"

#include <pugixml.hpp>

class CDiagraphOPCUACommandSender : public CCommandSenderBaseTemplate<TDiagraphOPCUAStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TDiagraphOPCUAStatusResult& data, DWORD dwFlag) override;
  // A frame that is no XML adds a SyntaxError with the parser's description and fails; any other
  // goes to Parse and succeeds.
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                      TDiagraphOPCUAStatusResult& data) override;

  virtual const char* GetRequest() = 0;
  virtual EDiagraphOPCUA_CS GetState() = 0;
  virtual void Parse(const pugi::xml_document& document, TStatusResult& result, TDiagraphOPCUAStatusResult& data) = 0;
};
