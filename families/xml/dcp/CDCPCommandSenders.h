#pragma once
// The status queries of the XML envelope dialect (DCP, DCPLCIJ). Each sends one envelope (the
// event requests a ping behind it, whose answer ends the events) and reads the envelopes of the
// answer into the query's TStatusResult.

#include "CDCPMachine.h"

class CDCPCommandSenderXml : public CCommandSenderBaseTemplate<TDCPStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TDCPStatusResult& data, DWORD dwFlag) override;

protected:
  // The request: its element name, act number and body, whether a ping follows, and the state.
  struct TRequest {
    const wchar_t* pszName;
    const wchar_t* pszAct;
    const wchar_t* pszBody;
    bool bPing;
    EDCP_CS eState;
  };
  virtual TRequest Request() const = 0;
};

// "RequestActiveEvents": one status entry per ErrorEvent, identical ones once.
class CDCPCommandSenderStatus : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RequestVersionInformation": the version of the component "Controller Software".
class CDCPCommandSenderFirmware : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RequestSuppliesUpdate": the ribbon's or the ink cartridges' remaining percentage.
class CDCPCommandSenderSupplies : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RequestCurrentJob": the name of the selected job.
class CDCPCommandSenderSelectedJob : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RequestCounts": the total and the batch print count.
class CDCPCommandSenderPrintCounts : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RequestPackMLStatus": the PackML state number as the operation state.
class CDCPCommandSenderState : public CDCPCommandSenderXml {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};
