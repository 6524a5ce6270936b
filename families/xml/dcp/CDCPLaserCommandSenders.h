#pragma once
// The status queries of the JSON-RPC laser dialect (DCPL). Each sends one request whose id names
// the response it waits for, and reads that response into the query's TStatusResult.

#include "CDCPMachine.h"

#include <rapidjson/document.h>

class CDCPCommandSenderLaser : public CCommandSenderBaseTemplate<TDCPStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TDCPStatusResult& data, DWORD dwFlag) override;

protected:
  // The method, the response it is answered with, and the state.
  struct TRequest {
    const char* pszMethod;
    const char* pszResponse;
    EDCP_CS eState;
  };
  virtual TRequest Request() const = 0;
  // The framed reply as one document: its "result" when the document is the awaited response,
  // else null.
  const rapidjson::Value* ExpectedResult(const std::string& strReply, rapidjson::Document& document) const;
};

// "RetrieveActiveFaultsWarnings": one status entry per record, keyed "FAULTDESC_" and its id.
class CDCPCommandSenderStatusLaser : public CDCPCommandSenderLaser {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "VersionsRequest": the first version listed.
class CDCPCommandSenderFirmwareLaser : public CDCPCommandSenderLaser {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "GetSelectedJob": the selected job and when it was selected.
class CDCPCommandSenderSelectedJobLaser : public CDCPCommandSenderLaser {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};

// "RetrieveBatchPrintCount" and "RetrievePrintCount": one count each.
class CDCPCommandSenderCountLaser : public CDCPCommandSenderLaser {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  virtual EParameterID Count() const = 0;
};

class CDCPCommandSenderBatchPrintCountLaser : public CDCPCommandSenderCountLaser {
protected:
  TRequest Request() const override;
  EParameterID Count() const override { return BatchPrintCount; }
};

class CDCPCommandSenderTotalPrintCountLaser : public CDCPCommandSenderCountLaser {
protected:
  TRequest Request() const override;
  EParameterID Count() const override { return TotalPrintCount; }
};

// "GetActiveStatuses": the response is followed by the StartupState and MachineState
// notifications, which give the operation state.
class CDCPCommandSenderStateLaser : public CDCPCommandSenderLaser {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TDCPStatusResult& data) override;

protected:
  TRequest Request() const override;
};
