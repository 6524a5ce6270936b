#pragma once
// The three SLCS queries. Each reply is parsed into the query's TStatusResult.

#include "CSLCSMachine.h"

class CSLCSCommandSenderBase : public CCommandSenderBaseTemplate<TSLCSStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
};

// "^cp": a 16-bit status word, big-endian, in the first two bytes of the reply.
class CSLCSCommandSenderStatus : public CSLCSCommandSenderBase {
public:
  void Init(CPortCommunicator& communicator, TSLCSStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSLCSStatusResult& data) override;
};

// "^PI2": the firmware version as text up to CR LF.
class CSLCSCommandSenderFirmware : public CSLCSCommandSenderBase {
public:
  void Init(CPortCommunicator& communicator, TSLCSStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSLCSStatusResult& data) override;
};

// "^PI3,0,1": the total print length in metres as text up to CR LF.
class CSLCSCommandSenderTotalPrintLength : public CSLCSCommandSenderBase {
public:
  void Init(CPortCommunicator& communicator, TSLCSStatusResult& data, DWORD dwFlag) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSLCSStatusResult& data) override;
};

// The printer code of a status the status word can report, 8 for any other.
SHORT SLCSPrinterCode(EStatusID eID);
