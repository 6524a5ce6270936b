/*
 * Declares one sender per Anser status query, all derived from a common sender that holds the
 * query's state and its request bytes. Each subclass's constructor supplies those two values to
 * the base, and the subclass's ParseResponse turns the reply into results. IsFramedResponse
 * returns true for every one of these queries.
 */
#pragma once
// The Anser status queries; each reply frame is parsed into the query's TStatusResult.

#include "CAnserMachine.h"

#include <vector>

class CAnserCommandSender : public CCommandSenderBaseTemplate<TAnserStatusResult> {
public:
  // eState is the query's row in ANSER_STATES; vecRequest is moved into the member rather than
  // copied.
  CAnserCommandSender(EAnser_CS eState, std::vector<BYTE> vecRequest)
      : m_eState(eState), m_vecRequest(std::move(vecRequest)) {}
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TAnserStatusResult& data, DWORD dwFlag) override;

private:
  EAnser_CS m_eState;
  std::vector<BYTE> m_vecRequest;
};

class CAnserCommandSenderSelectedJob : public CAnserCommandSender {
public:
  CAnserCommandSenderSelectedJob();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TAnserStatusResult& data) override;
};

class CAnserCommandSenderPrinterAlarmStatus : public CAnserCommandSender {
public:
  CAnserCommandSenderPrinterAlarmStatus();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TAnserStatusResult& data) override;
};

class CAnserCommandSenderPrinterInformation : public CAnserCommandSender {
public:
  CAnserCommandSenderPrinterInformation();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TAnserStatusResult& data) override;
};

// The ink cartridge of head 0 or 1.
class CAnserCommandSenderInkInformation : public CAnserCommandSender {
public:
  // byHead is 0 for InkInformation_Head1 and 1 for InkInformation_Head2, the extra argument those
  // ANSER_STATES rows pass.
  explicit CAnserCommandSenderInkInformation(BYTE byHead);
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TAnserStatusResult& data) override;
};

class CAnserCommandSenderGetPrintingStatus : public CAnserCommandSender {
public:
  CAnserCommandSenderGetPrintingStatus();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TAnserStatusResult& data) override;
};
