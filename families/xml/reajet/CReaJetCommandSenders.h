#pragma once
// The REA JET status queries: one REA-PI command each, with an empty Data element, answered in
// one REA-PI envelope.

#include "ReaPiFraming.h"
#include "StateMachine.h"
#include "TReaJetStatusResult.h"

#include <string>

class CReaJetCommandSenderCommon : public CCommandSenderBaseTemplate<TReaJetStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator&, TReaJetStatusResult&, DWORD) override {}

  // The text behind a Content-Length header, in the socket envelope; the reader waits for the
  // last complete envelope of the reply.
  static void QueueRequest(CPortCommunicator& communicator, const std::string& strRequest);
};

// Asks the command of its name; the job data is not used.
template <const char* NAME>
class CReaJetQuery : public CReaJetCommandSenderCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string*) override {
    QueueRequest(communicator, BuildReaPiCommand(NAME, data.m_strApiVersion));
  }
};

extern const char REAJET_GETSTATUS[];
extern const char REAJET_GETDEVICEINFO[];
extern const char REAJET_GETPRODUCTIONDATA[];
extern const char REAJET_GETCARTRIDGES[];

// GETSTATUS: the reply is a device status record of 312 bytes.
class CReaJetCommandSenderStatus : public CReaJetQuery<REAJET_GETSTATUS> {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult&) override;
};

// GETDEVICEINFO: the firmware version.
class CReaJetCommandSenderGetDeviceInfo : public CReaJetQuery<REAJET_GETDEVICEINFO> {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult&) override;
};

// GETPRODUCTIONDATA: the largest print counter of the printheads.
class CReaJetCommandSenderGetProductionData : public CReaJetQuery<REAJET_GETPRODUCTIONDATA> {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult&) override;
};

// GETCARTRIDGES: seven values of each ink cartridge.
class CReaJetCommandSenderGetCartridgesData : public CReaJetQuery<REAJET_GETCARTRIDGES> {
public:
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult&) override;
};
