#pragma once
// Domino A-series continuous ink-jet coders (DOMA, DOMAX, DOMDUO), in the Domino binary protocol:
// requests 04 01 (query) or 07 01 (command) and a big-endian command number, replies 05 01, 08 01
// or 09 01 and the same number.
//
// The status poll is four exchanges: the printer state (00 9A), two level values (00 C7, 00 C8)
// and the fault number (01 D0). Behind the job data runs a state machine, one step per offer of
// the spooler: it checks the printer's state, then recalls a message with the job's data, selects
// a stored one, or stores the job's message on the printer. The printer keeps messages in numbered
// stores; to find a message by the job's name without asking for every slot, the handler keeps
// the names of a store's 256 slots, per printer and store, under the current user's registry key,
// and rebuilds them from the printer when a name is missing. The handler opens and closes its
// documents on the lower port monitor itself.

#include "CDominoAPortReader.h"
#include "StateList.h"
#include "TDirectQueryHandlerClass.h"

#include <string>

#define DOMINOA_STATES(STATE)                            \
  STATE(DOMINO_STATE_ERROR, 0)                           \
  STATE(DOMINO_STATE_IDLE, 1)                            \
  STATE(DOMINO_STATE_START, 2)                           \
  STATE(DOMINO_CHECK_FOR_STATUS, 3)                      \
  STATE(DOMINO_STATE_RECALL_SETUP, 4)                    \
  STATE(DOMINO_STATE_SEND_DATA, 5)                       \
  STATE(DOMINO_STATE_SELECT, 6)                          \
  STATE(DOMINO_RECALL_SEND_DATA, 7)                      \
  STATE(DOMINO_REBUILD_TABLE_COUNT, 8)                   \
  STATE(DOMINO_REBUILD_TABLE_NAME_EXISTS, 9)             \
  STATE(DOMINO_REBUILD_TABLE_NAME, 10)                   \
  STATE(DOMINO_REBUILD_TABLE_NAME_PARSE_MESSAGE, 11)     \
  STATE(DOMINO_REBUILD_TABLE_FINISHED, 12)               \
  STATE(DOMINO_STORE_GET_MESSAGE_NAME_EXISTS, 13)        \
  STATE(DOMINO_STORE_GET_MESSAGE_NAME, 14)               \
  STATE(DOMINO_STORE_GET_MESSAGE_NAME_PARSE_MESSAGE, 15) \
  STATE(DOMINO_STORE_GET_FREE_SLOT, 16)                  \
  STATE(DOMINO_STORE_INSERT_UPDATE_COMMAND, 17)          \
  STATE(DOMINO_STORE_INSERT_ADD_COMMAND, 18)
enum EDominoAState : DWORD { DOMINOA_STATES(STATE_ENUMERATOR) };
const char* DominoAStateName(DWORD dwState);

constexpr DWORD DOMINOA_NAME_LENGTH = 128;  // characters of a table entry and of the names
constexpr DWORD DOMINOA_TABLE_ENTRIES = 256;

// The job's message name from its document name: the characters a file name cannot hold go, at most
// 126 characters stay, and the last "." and what follows it go.
std::wstring MakeMessageName(const std::wstring& strDocumentName);
// The text of a content reply (08 01 00 2F ...): little-endian characters from byte 12 to the end,
// at most 126, up to the first zero; false when the reply is not one.
bool GetMessageText(std::string_view reply, std::wstring& strText);
// The name of a name reply (05 01 00 96, N, N two-byte characters): the characters that arrived,
// at most 127. bLowBytes: each character is the low byte of its pair (the rebuild reads names so).
std::wstring NameFromReply(std::string_view reply, bool bLowBytes);

class TDominoAPrinterHandlerClass : public TDirectQueryHandlerClass {
public:
  TDominoAPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext, DWORD bExtended,
                              DWORD bDuo);

  DWORD OnStartDocument() override;
  // Keeps the name table under the printer's key, then ends the job.
  BOOL EndDocument() override;
  // The error text of a failed status poll is its own job's: the next job's first good poll has
  // none to put "Printing" over, as on a freshly opened port.
  bool AbandonExchanges() override;
  // "QVMGetStatus": the four exchanges in a document of their own, at most every 20 seconds (the
  // stored block answers in between); DOMAX and DOMDUO are never asked.
  DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                             DWORD dwVersion) override;
  // The job-time poll runs inside the state machine: the stored block answers.
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
  // One exchange of the status poll: 1 go on, 0 the exchange failed; dwDone once the fourth reply
  // was read.
  DWORD PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) override;
  DWORD RetryFailedSend() override { return 0; }
  DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult, DWORD* pdwHandled) override;
  // The job state machine: one step per call.
  bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit, DWORD dwPauseMs,
                     TSharedProgress* pProgress) override;

  DWORD State() const { return m_dwState; }
  const wchar_t* NameTableEntry(DWORD dwSlot) const { return m_aNameTable[dwSlot % DOMINOA_TABLE_ENTRIES]; }

protected:
  CPortReader* CreatePortReader() override;
  void StartExchange(CPortCommunicator& communicator) override;

private:
  static constexpr DWORD READ_TIMEOUT_MS = 20000;
  static constexpr DWORD RECALL_TIMEOUT_MS = 2000;
  static constexpr DWORD POLL_INTERVAL_MS = 20000;

  // The job text, and the code into the stored block's first status number and status code (the
  // older numbers move on while the third is free).
  void SetStatus(LONG nCode, const wchar_t* pszFormat, ...);
  // The name of the state this call began in, for the error texts.
  std::wstring StateNameText() const;
  DWORD ExchangeOrFail();
  DWORD SendOrFail();
  CDominoAPortReader& Reader();
  // Queues the request and arms the reader with arm, unless a request is still being written or
  // answered.
  template <class FArm>
  void Queue(const std::string& strRequest, FArm arm);
  std::string Reply();
  std::string IndexedRequest(const char* pszHead, DWORD dwIndex) const;
  BOOL StartPortDocument(const std::wstring& strName, bool bRaw);
  BOOL EndPortDocument();

  void Step(LPBYTE pData, DWORD cbData, DWORD& cbWritten);
  void StepStart();
  void StepCheckForStatus();
  void StepRecallSetup(LPBYTE pData, DWORD cbData, DWORD& cbWritten);
  void StepSendData(LPBYTE pData, DWORD cbData, DWORD& cbWritten);
  void StepSelect(DWORD cbData, DWORD& cbWritten);
  void StepRecallSendData(LPBYTE pData, DWORD cbData, DWORD& cbWritten);
  void StepRebuildCount();
  void StepRebuildNameExists();
  void StepRebuildName();
  void StepRebuildParseMessage();
  void StepRebuildFinished();
  void StepStoreNameExists();
  void StepStoreName();
  void StepStoreParseMessage();
  void StepStoreFreeSlot();
  void StepStoreInsert(LPBYTE pData, DWORD cbData, DWORD& cbWritten, bool bUpdate);
  // Where a select job goes once its message name is known.
  void GoToSelectOrRecall();
  // A store that cannot confirm its slot: a new slot (mode bit 1) or a rebuild of the table.
  void NewSlotOrRebuild();
  void ForgetFoundSlot();

  void LoadNameTable();
  void SaveNameTable();
  std::wstring NameTableKey();
  bool FindMessageName();
  void SetEntry(DWORD dwSlot, const std::wstring& strName);

  DWORD m_dwState = DOMINO_STATE_IDLE;
  const char* m_pszStateName = "";
  DWORD m_dwPollStep = 0;
  DWORD m_dwJobFlags = 2;
  DWORD m_dwPendingCommand = 0;
  DWORD m_dwJobStatusPhase = 3;
  BYTE m_nStoreNumber = 2;
  BYTE m_nMessageType;  // 9 on DOMDUO, 8 on the others
  DWORD m_bExtended;
  DWORD m_bPortDocOpen = 0;
  bool m_bPollFailed = false;
  bool m_bPolled = false;  // "QVMGetStatus" asked the printer once at least
  DWORD m_dwLastPollTick = 0;  // this step's status poll failed: the call answers false

  wchar_t m_aNameTable[DOMINOA_TABLE_ENTRIES][DOMINOA_NAME_LENGTH] = {};
  DWORD m_dwTableCount = 0;
  std::wstring m_strMessageName;
  std::wstring m_strFetchedName;
  DWORD m_dwFoundSlot = 1;
  DWORD m_bNameFound = 0;
  DWORD m_dwRebuildIndex = 0;
  DWORD m_dwRebuildFound = 0;
  DWORD m_dwMessageSize = 0;
  DWORD m_dwMessageSent = 0;
  DWORD m_bRecallSent = 1;
};
