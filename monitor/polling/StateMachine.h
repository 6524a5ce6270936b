#pragma once
// The status-polling engine: a family's printer is asked one query at a time by a state machine.
// Every state is one request and the parsing of its reply; a chain of transitions says which state
// follows which result. A step runs one state, so nothing blocks for longer than one write pass
// and one read pass of the communicator.

#include "LanguageTable.h"
#include "PortCommunicator.h"
#include "PrinterStatus.h"
#include "StatusResult.h"

#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TPortHandlerClassCommon;

// Results of a sender's ParseResponse, and of a state run.
enum ESenderResult : DWORD {
  SENDER_FAILED = 0,    // go to the family's Error state
  SENDER_STAY = 1,      // run the same state again at the next step
  SENDER_DONE = 2,      // go on along the chain
};

// Answers of a step.
enum EStepAnswer : DWORD {
  STEP_CONTINUE = 0,
  STEP_EXIT = 1,
  STEP_ERROR = 2,
};

// One query of a family: TData is the family's machine data, which the machine keeps between the
// steps and hands to each sender.
template <class TData>
class CCommandSenderBaseTemplate {
public:
  virtual ~CCommandSenderBaseTemplate() = default;
  virtual int GetMaxRetries() { return 0; }
  virtual int GetRetryTimeout() { return 0; }  // ms
  // True: the parser gets only the reader's frame; false: every byte received.
  virtual bool IsFramedResponse() = 0;
  // Queues the request and arms the reader.
  virtual void Init(CPortCommunicator& communicator, TData& data, DWORD dwFlag) = 0;
  virtual DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TData& data) = 0;
  // Queues the request of the state. pJobData: the job command the step carries out, or null.
  virtual void Send(CPortCommunicator& communicator, TData& data, const std::string* /*pJobData*/) {
    Init(communicator, data, 0);
  }

  bool m_bStreamMode = false;
};

// The sender of every family's Init state: asks nothing and goes on.
template <class TData>
class CStateFake : public CCommandSenderBaseTemplate<TData> {
public:
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator&, TData&, DWORD) override {}
  DWORD ParseResponse(const std::string&, TStatusQueryContext&, TData&) override { return SENDER_DONE; }
};

template <class E, class TData>
class CStateMachine {
public:
  using TState = E;
  using TSender = CCommandSenderBaseTemplate<TData>;

  CStateMachine(E eInit, E eExit, E eError)
      : m_eChainStart(eInit),
        m_eDefaultNext(eExit),
        m_eFailTarget(eError),
        m_eCurrentState(eInit),
        m_eInitState(eInit),
        m_eExitState(eExit),
        m_eErrorState(eError) {}
  virtual ~CStateMachine() = default;

  // The communicator of the machine's queries; by default with the default reader, which each
  // sender arms with its own framing.
  virtual CPortCommunicator* CreatePortCommunicator(CSystem* pSystem, HANDLE hPort, TLog* pHandler) {
    return new CPortCommunicator(pSystem, hPort, pHandler);
  }
  // Called after every state run with its result; nothing by default.
  virtual void OnStateDone(TStatusRequest&, TStatusQueryContext&, E, DWORD) {}
  // Fills the status block from the result; called after every step.
  virtual void ConvertResult(TStatusRequest& request, TStatusQueryContext& context, E eState) = 0;
  // The sender of a state; a state without one throws CException.
  virtual TSender* CreateStateClassFromEnum(E eState) = 0;
  // Empties the chain and builds it again for this request.
  virtual void FillCommandStates(TStatusRequest& request, TStatusQueryContext& context,
                                 CPortCommunicator& communicator) = 0;
  virtual bool IsStreamMode() { return false; }

  // Appends the state behind the last link of the chain: it follows on result 2, and result 0
  // goes to Error.
  void AddState(E eState) {
    E eFrom = m_eChainStart;
    if (!m_vecChain.empty()) {
      const TChainEntry& last = m_vecChain.back();
      eFrom = last.eFrom;
      for (const auto& [dwResult, eNext] : last.vecNext)
        if (dwResult == SENDER_DONE) {
          eFrom = eNext;
          break;
        }
    }
    m_vecChain.push_back({eFrom, {{SENDER_DONE, eState}, {SENDER_FAILED, m_eFailTarget}}});
  }

  // Appends the entry of eFrom: each pair names the state a result of eFrom leads to.
  void Link(E eFrom, std::initializer_list<std::pair<DWORD, E>> next) {
    m_vecChain.push_back({eFrom, std::vector<std::pair<DWORD, E>>(next)});
  }
  // Appends the entry of eFrom: result 2 goes to eOnDone, result 0 to eOnFailed.
  void Link(E eFrom, E eOnDone, E eOnFailed) { Link(eFrom, {{SENDER_DONE, eOnDone}, {SENDER_FAILED, eOnFailed}}); }

  // One state of the chain; STEP_EXIT or STEP_ERROR when the chain ended (the machine is then
  // back at Init). Exceptions other than the parser's pass on to the caller. pJobData goes to the
  // sender's Send: the job command a step carries out for a family's job-stream command.
  DWORD RunStep(TStatusRequest& request, TStatusQueryContext& context, CPortCommunicator& communicator,
                const std::string* pJobData = nullptr) {
    FillCommandStates(request, context, communicator);
    m_bReplied = false;
    memset(context.m_pStatus->anNativeCodes, 0, sizeof(context.m_pStatus->anNativeCodes));
    memset(context.m_pStatus->awLevels, 0, sizeof(context.m_pStatus->awLevels));
    context.m_pResult->m_ePrinterType = GetPrinterTypeFromBiDirType(request.m_dwBiDirType);
    if (m_eCurrentState == m_eInitState) {
      std::unique_ptr<TSender> pInit(CreateStateClassFromEnum(m_eInitState));
      MoveOn(pInit->ParseResponse("-INIT-", context, m_Data));
    }
    const E eRan = m_eCurrentState;
    std::unique_ptr<TSender> pSender(CreateStateClassFromEnum(eRan));
    const DWORD dwResult = RunCommand(context, *pSender, communicator, pJobData);
    OnStateDone(request, context, eRan, dwResult);
    MoveOn(dwResult);
    DWORD dwAnswer = STEP_CONTINUE;
    if (m_eCurrentState == m_eExitState) {
      dwAnswer = STEP_EXIT;
    } else if (m_eCurrentState == m_eErrorState) {
      context.m_pResult->m_eOperationState = OPERATION_NOT_ACCESSIBLE;
      dwAnswer = STEP_ERROR;
    }
    ConvertResult(request, context, eRan);
    if (dwAnswer != STEP_CONTINUE) m_eCurrentState = m_eInitState;
    return dwAnswer;
  }

  DWORD RunCommand(TStatusQueryContext& context, TSender& sender, CPortCommunicator& communicator,
                   const std::string* pJobData = nullptr) {
    if (!communicator.Reader().IsArmed() || !communicator.Writer().IsPending())
      sender.Send(communicator, m_Data, pJobData);
    sender.m_bStreamMode = IsStreamMode();
    switch (communicator.SendRead()) {
      case COMM_IN_PROGRESS:
        return SENDER_STAY;
      case COMM_COMPLETE: {
        m_dwRetryCount = 0;
        m_bReplied = true;
        std::string strReply = communicator.GetResponse(sender.IsFramedResponse());
        if (strReply.empty()) return SENDER_FAILED;
        try {
          return sender.ParseResponse(strReply, context, m_Data);
        } catch (const std::exception& e) {
          AddParseFailure(context, e.what());
        } catch (...) {
          AddParseFailure(context, nullptr);
        }
        return SENDER_FAILED;
      }
      case COMM_READ_FAILED:
        // A sender may ask for its request to be repeated while the reply is not yet overdue.
        if (sender.GetMaxRetries() > 0 && m_dwRetryCount < static_cast<DWORD>(sender.GetMaxRetries()) &&
            sender.GetRetryTimeout() > 0 &&
            communicator.Reader().GetElapsed() < static_cast<uint64_t>(sender.GetRetryTimeout())) {
          ++m_dwRetryCount;
          return SENDER_STAY;
        }
        return SENDER_FAILED;
      default:
        return SENDER_FAILED;
    }
  }

  // Back to the start of the chain, for a new query.
  void Restart(TPortHandlerClassCommon* pHandler) {
    m_eCurrentState = m_eInitState;
    m_dwRetryCount = 0;
    m_pHandler = pHandler;
  }

  struct TChainEntry {
    E eFrom;
    std::vector<std::pair<DWORD, E>> vecNext;  // (result, next state)
  };

  DWORD m_dwRetryCount = 0;
  bool m_bReplied = false;  // the last step's state got the printer's reply
  std::vector<TChainEntry> m_vecChain;
  E m_eChainStart, m_eDefaultNext, m_eFailTarget;
  E m_eCurrentState;
  E m_eInitState, m_eExitState, m_eErrorState;
  TPortHandlerClassCommon* m_pHandler = nullptr;
  TData m_Data{};

private:
  void MoveOn(DWORD dwResult) {
    if (dwResult == SENDER_STAY) return;
    for (const TChainEntry& entry : m_vecChain) {
      if (entry.eFrom != m_eCurrentState) continue;
      for (const auto& [dwOn, eNext] : entry.vecNext)
        if (dwOn == dwResult) {
          m_eCurrentState = eNext;
          return;
        }
      return;  // no pair for this result: the state stays
    }
    m_eCurrentState = m_eDefaultNext;
  }

  // A parser that threw: the failure is reported as a syntax error of the reply.
  static void AddParseFailure(TStatusQueryContext& context, const char* pszWhat) {
    std::wstring strText;
    for (const char* p = pszWhat && *pszWhat ? pszWhat : "Unknown exception"; *p; ++p)
      strText += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    context.m_pResult->AddStatusEntry(SyntaxError, STATUS_TYPE_ERROR, strText, -1);
  }
};

// Shared by the families' ConvertResult: writes the codes into the block's native codes, a code
// that repeats the one written last (at first: the block's first code) only once and no more than
// the block holds; the status code becomes the first native code.
void WriteDistinctNativeCodes(TPrinterStatus& status, const std::vector<SHORT>& vecCodes);
// The job the printer has selected (device parameter CurrentJob), each character cut to its low
// byte, as the block's job name (at most 31 characters, up to a first zero; the rest of the field
// zeroed).
void WriteSelectedJobName(TPrinterStatus& status, const TStatusResult& result);
