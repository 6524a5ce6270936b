#pragma once
// The SPPL queries. Each reply's value is parsed into the query's TStatusResult.

#include "CSPPLMachine.h"

// The value of a reply frame: between its first ":" and its first "}^".
std::string GetSpplReplyValue(const std::string& strFrame);

class CSPPLCommandSender : public CCommandSenderBaseTemplate<TSPPLStatusResult> {
public:
  explicit CSPPLCommandSender(ESPPL_CS eState) : m_eState(eState) {}
  bool IsFramedResponse() override { return true; }
  // Queues the state's request and arms the reader for the reply with the state's key.
  void Init(CPortCommunicator& communicator, TSPPLStatusResult& data, DWORD dwFlag) override;

private:
  ESPPL_CS m_eState;
};

// A text value as a device parameter.
class CSPPLTextSender : public CSPPLCommandSender {
public:
  CSPPLTextSender(ESPPL_CS eState, EParameterID eParameter) : CSPPLCommandSender(eState), m_eParameter(eParameter) {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSPPLStatusResult& data) override;

private:
  EParameterID m_eParameter;
};

// A counter as an integer device parameter.
class CSPPLCounterSender : public CSPPLCommandSender {
public:
  CSPPLCounterSender(ESPPL_CS eState, EParameterID eParameter, EParameterUnit eUnit)
      : CSPPLCommandSender(eState), m_eParameter(eParameter), m_eUnit(eUnit) {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSPPLStatusResult& data) override;

private:
  EParameterID m_eParameter;
  EParameterUnit m_eUnit;
};

class CSPPLCommandSenderSelectedJob : public CSPPLTextSender {
public:
  CSPPLCommandSenderSelectedJob() : CSPPLTextSender(ESPPL_CS::SelectedJob, CurrentJob) {}
};

class CSPPLCommandSenderFirmwareVersion : public CSPPLTextSender {
public:
  CSPPLCommandSenderFirmwareVersion() : CSPPLTextSender(ESPPL_CS::FirmwareVersion, FirmwareVersion) {}
};

class CSPPLCommandSenderTotalPrintCount : public CSPPLCounterSender {
public:
  CSPPLCommandSenderTotalPrintCount() : CSPPLCounterSender(ESPPL_CS::TotalPrintCount, TotalPrintCount, UNIT_NONE) {}
};

class CSPPLCommandSenderCurrentPrintCount : public CSPPLCounterSender {
public:
  CSPPLCommandSenderCurrentPrintCount()
      : CSPPLCounterSender(ESPPL_CS::CurrentPrintCount, BatchPrintCount, UNIT_NONE) {}
};

class CSPPLCommandSenderTotalPrintLength : public CSPPLCounterSender {
public:
  CSPPLCommandSenderTotalPrintLength() : CSPPLCounterSender(ESPPL_CS::TotalPrintLength, TotalPrintLength, UNIT_M) {}
};

// The ribbon level in percent, kept within 0 and 100.
class CSPPLCommandSenderSupplies : public CSPPLCommandSender {
public:
  CSPPLCommandSenderSupplies() : CSPPLCommandSender(ESPPL_CS::Supplies) {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSPPLStatusResult& data) override;
};

// The printer's state word, or after "ERROR<" its error and warning lines.
class CSPPLCommandSenderStatus : public CSPPLCommandSender {
public:
  CSPPLCommandSenderStatus() : CSPPLCommandSender(ESPPL_CS::Status) {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSPPLStatusResult& data) override;
};

// The native code of a status the printer reports, 3 for any other.
SHORT SpplNativeCode(EStatusID eID);
