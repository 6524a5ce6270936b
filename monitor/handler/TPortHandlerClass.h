#pragma once
// The port handler: the object that does all the work for one printer language on one port.
// Every printer family derives its handler from this tree and changes its behaviour only by
// overriding the virtual operations of TPortHandlerClassCommon, which are declared in the order
// the families know them by.
//
// Where its members are defined, by concern:
//   handler/TPortHandlerClass.cpp     construction, the language id, OpenPort, the failed-job timer
//                                     and the defaults of the operations a family overrides;
//   job/PortHandlerDocument.cpp       StartDocument and EndDocument, the job status records;
//   PortHandlerScanner.cpp            WriteToPort: the in-band markers and commands in the job data;
//   job/PortHandlerSend.cpp           the job's data to the printer (SendJobData, SendToPrinter, the
//                                     packet writer) and reads from it (ReadFromPrinter);
//   polling/PortHandlerStatus.cpp     status checks and updates (IsStatusCheckAllowed/Needed,
//                                     GetPrinterStatus, UpdateAndPublishStatus, QueryStatus);
//   protocol/PortHandlerProtocol.cpp  the private protocol's commands (OpenDoc, PassThrough,
//                                     SendFile, ReadData, GetStatusJson).

#include "Log.h"
#include "PortContext.h"
#include "PortMonitorTable.h"
#include "PrinterStatus.h"
#include "StatusCheck.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CSystem;
class CJSONDocument;
class LMTrans;
class TJobComponent;
class TParseHandler;
struct THookCommand;
class TSharedMemory;
class TSharedProgress;
class TStatusResult;

// Whether the bytes read so far hold the printer's whole answer (ReadFromPrinter).
using TAnswerComplete = std::function<bool(const BYTE* pAnswer, DWORD cbAnswer)>;

// The port types by the first three characters of the port name.
enum EPortType : DWORD {
  PORT_TYPE_COM = 1,
  PORT_TYPE_LPT = 2,
  PORT_TYPE_USB = 3,
  PORT_TYPE_LAN = 4,
  PORT_TYPE_IP = 5,
  PORT_TYPE_OTHER = 6,
};
EPortType GetPortType(LPCWSTR pPortName);

// m_dwActivity: what the handler is doing with its printer.
enum EHandlerActivity : DWORD {
  ACTIVITY_IDLE = 0,
  ACTIVITY_PRINTER_ERROR = 2,  // a family found a printer error: further sends fail with 29
  ACTIVITY_WRITING = 4,
  ACTIVITY_QUERYING = 5,
};

class TPortHandlerClassBase : public TLog {
public:
  virtual const wchar_t* GetPrinterName() = 0;
};

class TPortHandlerWithState : public TPortHandlerClassBase {};

// The job-data scanner's states (m_dwWriteState).
enum EWriteState : DWORD {
  WRITE_START_OF_JOB = 1,
  WRITE_FIND_COMMAND = 2,
  WRITE_PRINTER_DATA = 3,
  WRITE_BEFORE_COMMAND = 4,
  WRITE_COMMAND_LENGTH = 5,
  WRITE_FIXED_PART = 6,
  WRITE_COMMAND_DATA = 7,
  WRITE_WHOLE_COMMAND = 8,
  WRITE_AFTER_COMMAND = 9,
  WRITE_SEND_PENDING = 10,
};

class TPortHandlerClassCommon : public TPortHandlerWithState {
public:
  TPortHandlerClassCommon(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);
  ~TPortHandlerClassCommon() override;
  TPortHandlerClassCommon(const TPortHandlerClassCommon&) = delete;
  TPortHandlerClassCommon& operator=(const TPortHandlerClassCommon&) = delete;

  const wchar_t* GetPrinterName() override;
  virtual void SetId(DWORD dwBiDirType);
  virtual DWORD GetId();
  virtual DWORD OnStartDocPort(LPWSTR pPrinterName, DWORD dwJobId);
  virtual DWORD GetStatusCheckType();
  virtual void SetStatusCheckType(DWORD dwType);
  virtual void SetStatusCheckTimeout(DWORD dwSeconds);
  virtual DWORD GetState();
  virtual BOOL StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo);
  virtual DWORD OpenDoc(LPCWSTR pValueName);
  virtual DWORD OpenPort(LPCWSTR pPortName, LPCWSTR pPrinterName, const TPortMonitorTable* pPortMonitor,
                         DWORD dwReserved, HANDLE hPort, CRITICAL_SECTION* pContextLock, HANDLE hMonitorPort);
  virtual BOOL EndDocument();
  virtual DWORD CloseDoc();
  virtual DWORD PassThrough(LPCWSTR pText, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, BOOL bEx,
                            BOOL bSecure, BOOL bPort);
  virtual DWORD SendFile(LPCWSTR pPath, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, BOOL bEx,
                         BOOL bSecure, BOOL bPort);
  virtual DWORD PassFileThrough(TSharedProgress* pProgress, LPCWSTR pPath, LPBYTE pOutput, DWORD cbOutput,
                                LPDWORD pcbReturned, BOOL bEx, BOOL bSecure, BOOL bPort);
  virtual DWORD ReadData(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned);
  virtual DWORD ReadDataEx(LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned);
  virtual BOOL WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken);
  virtual DWORD PreGetPrinterData(LPCWSTR pValueName, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned,
                                  LPDWORD pdwResult);
  virtual DWORD GetStatusJson(DWORD dwBiDirType, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                              LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned);
  virtual DWORD GetPrinterStatus(TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                                 TStatusRequest& request);
  virtual int GetSettingsOption();
  virtual bool QueryStatus(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                           CSystem* pSystem, TStatusRequest& request) = 0;
  virtual DWORD SetJobStatusCode(DWORD dwCode);
  virtual DWORD SetJobStatusText(LPCWSTR pText);
  // The job's status text; its place in the queue is kept or, as SetJobStatusText does, left to
  // the spooler (position 0).
  DWORD WriteJobStatusText(LPCWSTR pText, bool bKeepPosition);
  virtual DWORD OnStatusStepDone();
  virtual DWORD GetLanguageIdFromDevmode();
  virtual DWORD UpdateAndPublishStatus(BYTE nMode, DWORD* pdwResult);
  virtual DWORD InspectJobData(LPBYTE pData, DWORD cbData, DWORD dwPosition);
  virtual DWORD IsFamilyOptionSet();
  virtual DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                              DWORD* pdwResult) = 0;
  virtual DWORD ConvertLevelValue(DWORD dwValue);
  virtual DWORD UseStartDocPortRetry();
  virtual DWORD ParseStatusBlock(LPBYTE pReply, DWORD cbReply, TPrinterStatus* pStatus);
  virtual void SetSkipStartDocPort(DWORD dwSkip);
  virtual DWORD HandleDriverCommand(DWORD dwType, DWORD dwParameter);
  virtual DWORD ReadBackData(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult, LPBYTE* ppBuffer,
                             DWORD* pcbBuffer);
  virtual DWORD IsBiDirPort(LPCWSTR pPortName, DWORD dwBiDirType);
  virtual DWORD IsStatusCheckNeeded(DWORD dwForce, BYTE nMode);
  virtual DWORD ShouldDeleteJob();
  virtual bool GetPortTimeouts(DWORD dwPortType, COMMTIMEOUTS& timeouts);
  virtual DWORD IsStatusCheckAllowed(BYTE nMode);
  virtual DWORD IsUnsolicitedStatusOnly();
  virtual DWORD HasUnsolicitedStatus();
  virtual DWORD UseFamilyParserFirst();
  virtual DWORD GetPacketSizeLimit();
  virtual DWORD RetryFailedSend();
  // No packet limit of the family's own and no pause between packets, unless its printer needs them.
  virtual DWORD GetMaxPacketSize(DWORD* pdwSize) {
    *pdwSize = 0;
    return 1;
  }
  virtual DWORD GetPacketDelay(DWORD, DWORD) { return 0; }
  virtual std::wstring GetPortOptions();
  virtual std::wstring GetStatusNameSuffix();
  virtual DWORD GetSendBlockSize();
  virtual DWORD OnCallFunction(DWORD dwType, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                               DWORD* pdwHandled);
  // Before each write of job data: the bytes to write. A family may cut the data length and put a
  // header of *pcbHeader bytes in front; after the write it leaves in *pcbWritten how many of the
  // data bytes count as taken.
  virtual LPBYTE PrepareDataToSend(LPBYTE pData, DWORD* pcbData, DWORD* pcbHeader);
  virtual void OnDataSent(DWORD* pcbWritten);
  virtual DWORD OnStartDocument();
  virtual DWORD OnEndDocument();
  virtual DWORD FailedJobTimeoutExpired(DWORD dwJobId);
  virtual void StartFailedJobTimer(DWORD dwJobId);
  virtual DWORD IsFailedJobTimerRunning(DWORD dwJobId);
  virtual void ResetFailedJobTimer(DWORD dwJobId);
  virtual bool SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                             DWORD dwPauseMs, TSharedProgress* pProgress);
  virtual BOOL GetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                      LPDWORD pcbNeeded);
  virtual void ReadInfoXmlJobSettings(LPCWSTR pPrinterName);
  // Drops whatever the job still awaits from the printer: a request sent and not answered, a
  // reader armed with the job's start time and limit, the family's job-time flags. EndDocument
  // calls it under the handler's lock once the job's last command and end-of-job status have run.
  // A family that keeps an exchange or job state of its own drops it and calls its base. Answers
  // whether a request of the job went unanswered: the printer then counts as not reached.
  virtual bool AbandonExchanges() { return false; }

  // The transfer of the pass-through and file commands: into the application's own document, or
  // into one opened for it when bPort is set and the port is idle.
  DWORD SendPassThrough(LPBYTE pData, DWORD cbData, LPBYTE pOutput, DWORD cbOutput, LPDWORD pcbReturned, BOOL bEx,
                        BOOL bSecure, BOOL bPort, TSharedProgress* pProgress);

  // The spooler job's status text from what a poll found: "Error - ", "Printing - " or nothing,
  // then the short texts of its entries.
  void SetJobStatusFromResult(const TStatusResult& result);

  // The handler's current status block, its seam and its parse handlers.
  const TPrinterStatus& PrinterStatus() const { return m_PrinterStatus; }
  // The handler's status as stored now, for a caller on another thread than the job's.
  TPrinterStatus StoredStatus();
  CSystem& System() { return *m_pSystem; }
  TParseHandler* ParseHandler() { return m_pParseHandler.get(); }
  TParseHandler* ParseHandler2() { return m_pParseHandler2.get(); }

protected:
  // Writes "<Start: name>" when it begins and "<End>" when the operation returns.
  class CLogScope {
  public:
    CLogScope(TLog& log, const char* pszOperation);
    ~CLogScope();

  private:
    TLog& m_log;
  };

  // The job path (the spooler's job data to the printer).
  DWORD SendJobData(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwBlockSize);
  DWORD WriteInPackets(LPBYTE pData, DWORD cbData, DWORD* pcbWritten);
  // Reads what the printer sends, in pieces, until a read brings nothing after data arrived or the
  // buffer is full; a caller that can tell where its answer ends gives isComplete, and the reading
  // stops as soon as the answer is there (on a network port every empty read waits a whole read
  // time-out).
  BOOL ReadFromPrinter(LPBYTE pBuffer, DWORD cbBuffer, DWORD* pcbRead, const TAnswerComplete& isComplete = {});
  DWORD ReadUnsolicitedStatus();
  void ReadTestMode();
  DWORD HandleEmbeddedCommand(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult);
  void HandleStatusRequestMarker(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult);
  void StoreSettingsRecord(const BYTE* pRecord, DWORD cbRecord);
  void StoreJobInformationRecord(const BYTE* pRecord, DWORD cbRecord);
  void StoreJobStatus(WORD wState, WORD wKind = 2);
  bool ReadWholeFile(LPCWSTR pPath, std::vector<BYTE>& vecData);
  void DeleteAllJobs();
  // A wait for the printer that only the printer can end counts as a failure of the job: it starts
  // the failed-job timer and answers whether failed-job handling has given the job up.
  bool FailedJobWaitExpired();
  // A document given up at its start, before any job data (the printer never became ready): the
  // lower document ends and the port is free again, as when the lower start fails. The failed-job
  // timer runs on, so the job's next start clears it and its end deletes it.
  void GiveUpDocumentStart();
  void EndLowerDocument();
  // The job's end at the port: the last empty write, the drain, the lower document's end.
  void CloseJobDocument();
  // The record's count of documents open on the lower port, shared by the port's handlers.
  void CountOpenDocument(bool bOpened);
  // A job's claim on the port's state word (StartDocument): taken, or refused because another job
  // is opening the port, another job's document holds it, or the status application holds it (its
  // document during a call, a transfer, a read, an exchange).
  enum class EPortClaim { Claimed, Opening, HeldByJob, HeldByApplication };
  EPortClaim ClaimPortForJob();
  // What a job's start reads before it opens its document: the test mode, the driver's status and
  // failed-job settings, the packet writer's size. Read only once the job holds the port: a
  // refused start changes nothing that a call of the status application may be using.
  void ReadJobSettings(LPCWSTR pPrinterName);
  // A job's start is in progress on the port: a status query answers the stored status.
  bool IsJobStarting() const { return m_pPortShared->IsJobStarting(); }
  // A job is starting or has its turn after a refusal: the status application starts no document,
  // transfer, read or exchange of its own on the port.
  bool IsJobsTurn();
  // The status application's document on the port, between two of its calls, is ended for the
  // waiting job, whose claim takes the port over; false when there is no such document or a call
  // of the application is in progress.
  bool TakePortFromDocument();
  bool HandDocumentTo(CPortClaim& jobClaim);
  // Ends the status application's document on the lower port; the result of the lower EndDocPort.
  DWORD EndApplicationDocument();
  // The status block for the current job: names and the job-information count.
  TPrinterStatus NewJobStatusBlock();
  void Publish(const TPrinterStatus& status);
  // A status check's block into the shared memory; a family whose printer reports by itself
  // publishes no "not reached" of a check (its own report follows).
  void PublishCheckedStatus(const TPrinterStatus& status);

  // Several polled families ask nothing during a job when the driver's settings turned in-band
  // status requests off, or for a job-information record.
  bool SkipsJobTimeQuery(const TStatusRequest& request) const;

  // The family's parse handlers; the factory replaces the driver-marker one or adds a second.
  void SetParseHandler(std::unique_ptr<TParseHandler> pParseHandler);
  void SetParseHandler2(std::unique_ptr<TParseHandler> pParseHandler);

  DWORD* m_pPortState;
  std::shared_ptr<CPortShared> m_pPortShared;  // what the handlers of the port share
  DWORD m_dwBiDirTypeOverride = 0;  // from the printer-language tag of the settings record
  DWORD m_dwBiDirType = 0xFFFFFFFF;
  DWORD m_dwPrintMode = 0;  // from the driver-private DEVMODE
  TPortContext* m_pPortContext;
  HANDLE m_hPort = nullptr;  // the lower port monitor's handle of the port
  DWORD m_bSkipStartDocPort = 0;
  DWORD m_dwActivity = ACTIVITY_IDLE;
  CRITICAL_SECTION m_csHandler;
  CRITICAL_SECTION* m_pContextLock = nullptr;
  std::wstring m_strPortName;
  TPrinterStatus m_PrinterStatus{};
  DWORD m_dwAnswerTick;
  DWORD m_dwLastStatusTick = 0;
  DWORD m_dwStatusRequestMode = 0;   // non-zero: the registry's status settings win
  DWORD m_dwStatusCheckTimeout = 0;  // seconds
  DWORD m_dwStatusCheckType = STATUS_CHECK_DEFAULT;
  DWORD m_bTimedCheck = 1;  // status checks are spaced by m_dwStatusCheckTimeout
  // The last job ended with a request unanswered: its "not reached" is no answer of the printer,
  // so the next check asks, however short the time since the last one.
  bool m_bCheckDueAfterJob = false;
  DWORD m_dwMaximumLabelsOnPrinter = 0;
  DWORD m_dwLabelsOnPrinter = 0;
  DWORD m_bJobOk = 0;
  DWORD m_bReleaseJob = 0;
  std::unique_ptr<CSystem> m_pSystem;
  // The port held for the job, from its start until its lower document is closed, and for the
  // status application's document, from OpenDoc to CloseDoc or to a waiting job taking it over.
  CPortClaim m_JobClaim{*m_pPortState, *m_pSystem, &m_pPortShared->m_nJobHolds};
  CPortClaim m_DocumentClaim{*m_pPortState, *m_pSystem};
  char m_szJobName[32] = {};
  std::wstring m_strDocumentName;
  std::unique_ptr<TJobComponent> m_pJobComponent;
  HANDLE m_hPrinter = INVALID_HANDLE_VALUE;
  DWORD m_dwJobId = 0;
  BYTE m_nSendRetries = 0;
  TParseHandler* m_pActiveParser = nullptr;
  BYTE m_bDeleteFailedJob = 0;
  DWORD m_dwFailedJobTimeout = 10000;  // ms
  DWORD m_dwFailedJobTimerStart = 0;
  TPortMonitorTable m_PortMonitor{};
  TStatusRequest m_StatusRequest;

  // The staging writer: some printers take the job only in packets of one fixed size.
  static constexpr DWORD PACKET_WRITER_BUFFER_SIZE = 524288;
  struct TPacketWriter {
    DWORD bEnabled = 0;
    DWORD dwPacketSize = 1024;
    std::unique_ptr<BYTE[]> pBuffer;  // PACKET_WRITER_BUFFER_SIZE bytes once enabled
    DWORD dwUsed = 0;
  } m_PacketWriter;
  void EnablePacketWriter();

  // Per-user test mode and the document information passed on with port options behind the name.
  DWORD m_dwTestMode = 0;
  std::wstring m_strOptionDocName;
  DOC_INFO_2W m_DocInfo2{};

  // Values of the driver's settings record.
  SHORT m_nJobTracking = 0;           // the value at offset 72
  WORD m_wJobTrackingVersion = 255;   // 255: no job tracking
  WORD m_wSettingsMode = 0;
  WORD m_wSettingsFlags = 0;
  WORD m_nSettingsStore = 0;
  std::wstring m_strSettingsInstallationName;
  DWORD m_dwSettingsDelay = 0;  // ms, for function 1004
  int m_nSettingsOption = 0;
  BYTE m_bNoEndStatus = 0;
  BYTE m_bEndDocumentRecord = 0;  // 1: EndDocument stores one more job record, JOB_DOCUMENT_END
  bool m_bJobComponentStarted = false;

  // Job counters and the job-information record.
  DWORD m_dwJobNumber = 0;
  DWORD m_dwJobRecordCount = 0;
  DWORD m_dwLabelTotal = 0;
  DWORD m_dwLastLabelCount = 0;
  SHORT m_nTrackingFlag = 0;
  // Record versions 3 and 4: the data-type code of each requested RFID bank, in bank order.
  WORD m_awTrackingDataTypes[4] = {};
  DWORD m_dwJobBytesSent = 0;
  // The name and counters of the last finished job.
  char m_szPreviousJobName[32] = {};
  DWORD m_adwPreviousJobCounters[4] = {};

  // The job-data scanner.
  DWORD m_bScanCommands = 1;
  DWORD m_dwWriteState = WRITE_START_OF_JOB;
  DWORD m_dwCommandId = 0xFFFFFFFF;
  DWORD m_dwRemaining = 0;
  THookCommand* m_pCommand = nullptr;
  DWORD m_dwPendingPrint = 0;
  std::vector<BYTE> m_vecPreBuffer;  // unclassified bytes (m_nMoreDataNeeded), or the last stored command
  DWORD m_nMoreDataNeeded = 0;
  void ResetScanner();
  void SendHeldJobData();  // at the job's end: the bytes the scanner still holds
  // The scanner's steps (PortHandlerScanner.cpp), one for each state; each answers whether the call
  // goes on.
  struct TWriteCall;
  bool ScanStartOfJob(TWriteCall& call);
  bool ScanFindCommand(TWriteCall& call);
  bool ScanPrinterData(TWriteCall& call);
  bool ScanBeforeCommand(TWriteCall& call);
  bool ScanCommandLength(TWriteCall& call);
  bool ScanFixedPart(TWriteCall& call);
  bool ScanCommandData(TWriteCall& call);
  bool ScanWholeCommand(TWriteCall& call);
  bool ScanAfterCommand(TWriteCall& call);
  bool ScanSendPending(TWriteCall& call);
  bool SendView(TWriteCall& call, DWORD n);  // the view's first n bytes; the bytes written are taken
  void KeepView(TWriteCall& call);  // the whole view to the pre-buffer; its new bytes count as taken
  void TakeCommand(TWriteCall& call, DWORD d);  // the command's bytes not taken by an earlier call
  bool PendPrinterData(TWriteCall& call, DWORD r);  // printer data at the view's start, sent later
  // The current command's function in the phase: a failure or a "not yet" stops the call, so it
  // runs again with the spooler's next offer.
  bool RunCommandHandler(TWriteCall& call, DWORD dwPhase);

  // Sending.
  DWORD m_dwMaxPacketSize = 0;  // 0: no limit
  std::vector<BYTE> m_vecSendCarry;
  DWORD m_bSendStopped = 0;
  DWORD m_dwLastSendTick = 0;
  DWORD m_dwLastSendLeft = 0;
  DWORD m_bLastSendComplete = 0;

  // The JSON status report, its translator, and the last answer handed out with the request it
  // answered (m_StatusRequest). One call at a time builds an answer (m_mtxJsonAnswer); the answer
  // and the request change and are read under m_mtxJsonCache.
  void WriteJsonReport(const TStatusResult& result, LPCWSTR pResponseType, DWORD dwLanguage);
  // The report of a query that no family reports: what the block tells the status application
  // (the monitor's own codes as such, else the printer's codes as unknown errors).
  void WriteBlockReport(const TPrinterStatus& status, const TStatusRequest& request);
  // The report of a query that finds the port held: the stored status, rendered as its result
  // tells it, or as its block does. It is no answer of the printer's (m_bReportFromStore).
  void WriteStoredReport(const TStatusRequest& request);
  // A query that found the port held wrote the report (WriteStoredReport); under the handler's lock.
  bool m_bReportFromStore = false;

  // The handler's status is one block and the result that renders it, stored together in one step
  // (a query, a job-time check, a job's end that got no answer, a family that writes its block
  // itself), since a job's checks store it beside the status application's reads. Without a result
  // the block renders itself, unless the block tells the same status as the one stored, whose
  // result then still renders it.
  void StoreStatus(const TPrinterStatus& status, const TStatusResult* pResult);
  // A record that tells no new printer state changes the block, and the reports go on telling
  // what they told before.
  void StoreStatusKeepingReport(const TPrinterStatus& status);
  // A check that learnt nothing of the printer: only the job's names and counter move on.
  void StoreJobFields(const TPrinterStatus& jobStatus);
  // The stored status as the reports tell it: its result, or what its block renders.
  TStatusResult StoredResult();
  // Whether a status reads worse than the stored one; worst first: a printer not reached (code -1,
  // or the result says not accessible), an error, a warning, ok (or nothing asked yet).
  bool ReadsWorseThanStored(const TPrinterStatus& status, const TStatusResult& result);
  // A job-time check's family gives the result that renders the check's block, as the family's
  // reports render it (what the check read so far, for a family that reads one step a call);
  // UpdateAndPublishStatus stores it with the block when the check learnt something.
  void KeepCheckedResult(const TStatusResult& result);
  std::unique_ptr<TStatusResult> m_pCheckedResult;
  std::unique_ptr<LMTrans> m_pTranslator;
  std::unique_ptr<CJSONDocument> m_pJsonDocument;
  std::mutex m_mtxJsonAnswer;
  std::mutex m_mtxJsonCache;
  std::wstring m_strJsonAnswer;
  bool m_bJsonAnswerValid = false;

  // Status publication.
  std::unique_ptr<TSharedMemory> m_pSharedMemory;
  DWORD m_dwLastPublishTick = 0;
  DWORD m_bUnsolicitedStatus = 1;

private:
  std::unique_ptr<TParseHandler> m_pParseHandler;
  std::unique_ptr<TParseHandler> m_pParseHandler2;
  // The stored status's result (null: the block renders itself); m_PrinterStatus and it change
  // together under m_mtxStatus.
  std::unique_ptr<TStatusResult> m_pStatusResult;
  std::mutex m_mtxStatus;
};

// The spooler's status bits of a job; nullopt when the spooler no longer knows the job.
std::optional<DWORD> SpoolerJobStatus(CSystem& system, HANDLE hPrinter, DWORD dwJobId);

// The base of the families that ask their printer in their own code.
class TPortHandlerClass : public TPortHandlerClassCommon {
public:
  using TPortHandlerClassCommon::TPortHandlerClassCommon;
  virtual DWORD GetStatusFromPrinter(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwBiDirType,
                                     DWORD dwVersion) = 0;
  bool QueryStatus(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                   CSystem* pSystem, TStatusRequest& request) override;
};

// The base of the families whose status a state machine reads.
class TPortHandlerClassContainer : public TPortHandlerClassCommon {
public:
  using TPortHandlerClassCommon::TPortHandlerClassCommon;
  // The full status query and the job-time step.
  virtual DWORD GetStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context, DWORD dwVersion) = 0;
  virtual DWORD RequestStatusFromPrinter(TStatusRequest& request, TStatusQueryContext& context) = 0;
  bool QueryStatus(DWORD* pStatusWord, TPrinterStatus* pStatus, DWORD dwVersion, LPCWSTR pValueName,
                   CSystem* pSystem, TStatusRequest& request) override;
  DWORD RequestStatus(TPrinterStatus* pStatus, DWORD dwBiDirType, DWORD* pdwActivity, BYTE nMode,
                      DWORD* pdwResult) override;
};
