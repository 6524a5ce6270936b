#pragma once
// The REA-PI conversation beyond the plain queries: the handshake that opens it (greeting,
// welcome with the versions, version choice), a job-stream entry forwarded as a command, the job
// commands SETJOB, STOPJOB and STARTJOB, and the events that tell whether a job is set, started or
// stopped. Each state queues its request itself; some take the socket command as job data.
// Results: 2 done, 8 the awaited reply or event came, 9 it did not, 0 failed.

#include "CReaJetCommandSenders.h"
#include "CReaJetPortReader.h"
#include "CReaPiXmlDocument.h"

#include <string>

enum EReaJetStreamResult : DWORD {
  REAJET_FOUND = 8,
  REAJET_NOT_FOUND = 9,
};

class CReaJetStateCommon : public CReaJetCommandSenderCommon {
public:
  // The states queue their requests in Send.
  void Init(CPortCommunicator&, TReaJetStatusResult&, DWORD) override;

  // The text in the socket envelope; the reader armed for the expected state.
  static void QueueStreamRequest(CPortCommunicator& communicator, const std::string& strText, int nExpectedState);
  // The reply of SETJOB, STOPJOB or STARTJOB among all messages received.
  DWORD ParseCommandReply(const std::string& strReply, TStatusQueryContext& context, const std::string& strName);

protected:
  // 8, or 0 when the status added an entry outside stream mode.
  DWORD StatusResult(TStatusQueryContext& context, const CReaPiXmlDocument& document);
  // The message of that name among all received; its index, or a result when there is none.
  int FindMessage(const std::string& strReply, TStatusQueryContext& context, const std::string& strName,
                  std::string& strMessage, DWORD& dwResult);
};

// Reads the greeting STX "REA-PI" ETX that the printer sends when the connection opens.
class CReaJetStreamAPIRead : public CReaJetStateCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

// Answers the greeting; the printer's welcome lists its REA-PI versions, the last one is taken.
class CReaJetStreamAPIInit : public CReaJetStateCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

// Selects the welcome's version; the printer confirms it.
class CReaJetStreamAPIVersion : public CReaJetStateCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

// Sends the <Entry> of the socket command as a command of the socket command's name.
class CReaJetStreamSendCommandSelectReaJetXml : public CReaJetStateCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

// SETJOB of the job file that the SELECTJOB command names.
class CReaJetStreamSetJob : public CReaJetStateCommon {
public:
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

// STOPJOB and STARTJOB of the job the printer reported.
class CReaJetStateCommonJob : public CReaJetStateCommon {
public:
  virtual const char* GetCommandName() = 0;
  virtual int GetExpectedState() = 0;
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

class CReaJetStreamStopJob : public CReaJetStateCommonJob {
public:
  const char* GetCommandName() override { return "STOPJOB"; }
  int GetExpectedState() override { return REAJET_EXPECT_STOPJOB; }
};

class CReaJetStreamStartJob : public CReaJetStateCommonJob {
public:
  const char* GetCommandName() override { return "STARTJOB"; }
  int GetExpectedState() override { return REAJET_EXPECT_STARTJOB; }
};

// Subscribes to an event and waits a short while for it.
class CReaJetStateCommonSubscribe : public CReaJetStateCommon {
public:
  virtual const char* GetCommandName() = 0;
  virtual int GetExpectedState() = 0;
  void Send(CPortCommunicator& communicator, TReaJetStatusResult& data, const std::string* pJobData) override;
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TReaJetStatusResult& data) override;

protected:
  // What the event carries beyond its status; a result, or 0xFFFFFFFF to go on.
  virtual DWORD ReadEvent(const CReaPiXmlDocument&, TStatusQueryContext&, TReaJetStatusResult&) { return 0xFFFFFFFF; }
};

// JOBSET: the job id and file name of the job set on the printer.
class CReaJetStreamSubscribeJobSet : public CReaJetStateCommonSubscribe {
public:
  const char* GetCommandName() override { return "JOBSET"; }
  int GetExpectedState() override { return REAJET_EXPECT_JOBSET; }

protected:
  DWORD ReadEvent(const CReaPiXmlDocument& document, TStatusQueryContext& context, TReaJetStatusResult& data) override;
};

class CReaJetStreamSubscribeJobStarted : public CReaJetStateCommonSubscribe {
public:
  const char* GetCommandName() override { return "JOBSTARTED"; }
  int GetExpectedState() override { return REAJET_EXPECT_JOBSTARTED; }
};

class CReaJetStreamSubscribeJobStopped : public CReaJetStateCommonSubscribe {
public:
  const char* GetCommandName() override { return "JOBSTOPPED"; }
  int GetExpectedState() override { return REAJET_EXPECT_JOBSTOPPED; }
};
