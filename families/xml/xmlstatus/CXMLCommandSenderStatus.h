#pragma once
// The one query of the XML status protocol: a StatusRequest of type "basic" or "full", answered by
// a StatusResponse in the system's own status vocabulary.

#include "CXMLMachine.h"

#include <pugixml.hpp>

class CXMLCommandSenderStatus : public CCommandSenderBaseTemplate<TXMLStatusResult> {
public:
  // 0 asks for "basic", any other value for "full".
  explicit CXMLCommandSenderStatus(DWORD dwFull);

  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TXMLStatusResult& data, DWORD dwFlag) override;
  // The frame from "<StatusResponse" to "</StatusResponse>": SENDER_DONE for a well-formed
  // document, SENDER_FAILED (with a SyntaxError entry) for one that is not. A numeric value that is
  // no number throws the conversion's std::invalid_argument or std::out_of_range.
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TXMLStatusResult& data) override;
  // One element with the attributes Id, Value and Unit; consumable 0 is the device.
  void ParseParameter(TStatusQueryContext& context, const pugi::xml_node& parameter, EConsumableID eConsumable);

private:
  std::string m_strType;  // "basic" or "full"
};

// The sender of a state that always asks for the same request type.
template <DWORD dwFull>
class CXMLCommandSenderStatusOf : public CXMLCommandSenderStatus {
public:
  CXMLCommandSenderStatusOf() : CXMLCommandSenderStatus(dwFull) {}
};
