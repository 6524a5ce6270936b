#pragma once
// The machine of the XML status protocol: one StatusRequest per poll, "full" for the status
// application and "basic" for the quick poll during a job.

#include "StateList.h"
#include "StateMachine.h"

// Names the machine's template instance; every state writes into the query's TStatusResult.
struct TXMLStatusResult {};

// The states of an XML status poll, with the sender of each.
#define XML_STATES(STATE)                              \
  STATE(XML_Exit, -1, void)                            \
  STATE(XML_Init, 0, CStateFake<TXMLStatusResult>)     \
  STATE(XML_Error, 1, void)                            \
  STATE(XML_StatusBase, 2, CXMLCommandSenderStatusOf<0>) \
  STATE(XML_StatusFull, 3, CXMLCommandSenderStatusOf<1>)

enum EXML_CS : int { XML_STATES(STATE_ENUMERATOR) };
std::string EXML_CSToString(EXML_CS eState);

class CXMLMachine : public CStateMachine<EXML_CS, TXMLStatusResult> {
public:
  CXMLMachine() : CStateMachine(XML_Init, XML_Exit, XML_Error) {}

  CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) override;
  void OnStateDone(TStatusRequest&, TStatusQueryContext&, EXML_CS, DWORD) override {}
  void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, EXML_CS eState) override;
  TSender* CreateStateClassFromEnum(EXML_CS eState) override;
  void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                         CPortCommunicator& communicator) override;
};
