/*
 * Provides the base class that each language's port handler builds on, with default answers for
 * the hooks a family overrides and a per-port-type lookup by port name. The constructor builds the
 * handler's own parts and joins the shared part of its port record, and OpenPort then fills in the
 * port, printer and lower monitor. The port's state is read from the word shared by the record's
 * handlers, and whether a job has its turn comes from the shared part. The failed-job timer is
 * configured by ReadInfoXmlJobSettings, started on the first FailedJobWaitExpired call and cleared
 * by ResetFailedJobTimer.
 */
#include "TPortHandlerClass.h"

#include "BiDirType.h"
#include "InfoSettings.h"
#include "JSONDocument.h"
#include "JobComponent.h"
#include "LMTrans.h"
#include "ParseHandler.h"
#include "PortContext.h"
#include "SharedMemory.h"
#include "StatusResult.h"
#include "System.h"

#include <cstring>

// Only the first three characters are compared, case-sensitively: "USB001" gives PORT_TYPE_USB,
// and a null name or any other prefix gives PORT_TYPE_OTHER.
EPortType GetPortType(LPCWSTR pPortName) {
  static const struct {
    const wchar_t* pszPrefix;
    EPortType eType;
  } prefixes[] = {{L"COM", PORT_TYPE_COM}, {L"LPT", PORT_TYPE_LPT}, {L"USB", PORT_TYPE_USB},
                  {L"LAN", PORT_TYPE_LAN}, {L"IP_", PORT_TYPE_IP}};
  if (pPortName) {
    for (const auto& prefix : prefixes)
      if (wcsncmp(pPortName, prefix.pszPrefix, 3) == 0) return prefix.eType;
  }
  return PORT_TYPE_OTHER;
}

// The start marker is written only with logging enabled, while the destructor calls LogEnd
// unconditionally.
TPortHandlerClassCommon::CLogScope::CLogScope(TLog& log, const char* pszOperation) : m_log(log) {
  if (m_log.IsLoggingEnabled()) m_log.Log((std::string("<Start: ") + pszOperation + ">").c_str());
}

TPortHandlerClassCommon::CLogScope::~CLogScope() { m_log.LogEnd(); }

// SharedPartOf makes every handler of one port record use the same CPortShared.
TPortHandlerClassCommon::TPortHandlerClassCommon(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : m_pPortState(pPortState),
      m_pPortShared(SharedPartOf(pContext)),
      m_pPortContext(pContext),
      m_dwAnswerTick(pSystem->GetTickCount()),
      m_pSystem(pSystem),
      m_pJobComponent(std::make_unique<TJobComponent>()),
      m_pParseHandler(std::make_unique<TParseHandlerHook>()) {
  // Fills m_StatusRequest from an empty request before any query arrives.
  ParseGetJsonRequest(m_StatusRequest, 0, 0, nullptr);
  m_pTranslator = std::make_unique<LMTrans>(*m_pSystem, pContext->m_wszPrinterName);
  m_vecPreBuffer.reserve(1024);
  // The default hook registers its commands here; SetParseHandler does the same for a replacement.
  m_pParseHandler->RegisterCommands();
  m_pJsonDocument = std::make_unique<CJSONDocument>();
  InitializeCriticalSection(&m_csHandler);
}

TPortHandlerClassCommon::~TPortHandlerClassCommon() { DeleteCriticalSection(&m_csHandler); }

void TPortHandlerClassCommon::SetParseHandler(std::unique_ptr<TParseHandler> pParseHandler) {
  // Move assignment destroys the previous parser; passing null leaves none registered.
  m_pParseHandler = std::move(pParseHandler);
  if (m_pParseHandler) m_pParseHandler->RegisterCommands();
}

void TPortHandlerClassCommon::SetParseHandler2(std::unique_ptr<TParseHandler> pParseHandler) {
  m_pParseHandler2 = std::move(pParseHandler);
  if (m_pParseHandler2) m_pParseHandler2->RegisterCommands();
}

const wchar_t* TPortHandlerClassCommon::GetPrinterName() { return TLog::GetPrinterName().c_str(); }

void TPortHandlerClassCommon::SetId(DWORD dwBiDirType) { m_dwBiDirType = dwBiDirType; }

// A nonzero override wins over the id from SetId, and GetPortHandler matches handlers by this
// value.
DWORD TPortHandlerClassCommon::GetId() { return m_dwBiDirTypeOverride ? m_dwBiDirTypeOverride : m_dwBiDirType; }

DWORD TPortHandlerClassCommon::OnStartDocPort(LPWSTR, DWORD) { return 1; }

DWORD TPortHandlerClassCommon::GetStatusCheckType() { return m_dwStatusCheckType; }

void TPortHandlerClassCommon::SetStatusCheckType(DWORD dwType) { m_dwStatusCheckType = dwType; }

void TPortHandlerClassCommon::SetStatusCheckTimeout(DWORD dwSeconds) { m_dwStatusCheckTimeout = dwSeconds; }

// An atomic read of the shared word; another handler's claim may change it right afterwards.
DWORD TPortHandlerClassCommon::GetState() { return CPortClaim::Read(*m_pPortState); }

// A refusal at tick 1000 gives the job its turn while the tick is below 6000; the unsigned
// subtraction also holds across tick wraparound.
bool TPortHandlerClassCommon::IsJobsTurn() { return m_pPortShared->IsJobsTurn(m_pSystem->GetTickCount()); }

DWORD TPortHandlerClassCommon::OpenPort(LPCWSTR pPortName, LPCWSTR pPrinterName,
                                        const TPortMonitorTable* pPortMonitor, DWORD, HANDLE hPort,
                                        CRITICAL_SECTION* pContextLock, HANDLE) {
  // Only the handler's own fields: the port's state word belongs to the port's other handlers too,
  // one of which may be printing (a new port's record starts idle).
  CLogScope scope(*this, "OpenPort");
  m_pContextLock = pContextLock;
  m_hPort = hPort;
  m_dwActivity = ACTIVITY_IDLE;
  memset(m_szJobName, 0, sizeof(m_szJobName));
  m_strDocumentName.clear();
  m_hPrinter = INVALID_HANDLE_VALUE;
  // A placeholder id; GetPortHandler calls SetId with the real language id right after OpenPort.
  SetId(0xFFFFFFFF);
  m_strPortName = pPortName ? pPortName : L"";
  SetPrinterName(pPrinterName);
  m_PortMonitor = *pPortMonitor;
  TPrinterStatus status{};
  status.cbSize = PRINTER_STATUS_SIZE;
  // A status with STATUS_CODE_NONE_YET is stored so that a query before the first real status
  // reads this code.
  status.nStatusCode = STATUS_CODE_NONE_YET;
  StoreStatus(status, nullptr);
  return 1;
}

int TPortHandlerClassCommon::GetSettingsOption() { return m_nSettingsOption; }

DWORD TPortHandlerClassCommon::SetJobStatusCode(DWORD) { return 1; }

DWORD TPortHandlerClassCommon::OnStatusStepDone() { return 1; }

DWORD TPortHandlerClassCommon::GetLanguageIdFromDevmode() {
  TDevmodeSettings settings = ReadDevmodeSettings(*m_pSystem, GetPrinterName());
  if (!settings.bFound) return m_dwBiDirType;  // nothing read: the handler keeps its language
  // Only a DEVMODE that was read sets the print mode; its language id is returned in place of the
  // handler's own.
  m_dwPrintMode = settings.dwPrintMode;
  return settings.dwBiDirType;
}

DWORD TPortHandlerClassCommon::InspectJobData(LPBYTE, DWORD, DWORD) { return 0; }

DWORD TPortHandlerClassCommon::IsFamilyOptionSet() { return 0; }

DWORD TPortHandlerClassCommon::ConvertLevelValue(DWORD dwValue) { return dwValue; }

DWORD TPortHandlerClassCommon::UseStartDocPortRetry() { return 0; }

DWORD TPortHandlerClassCommon::ParseStatusBlock(LPBYTE, DWORD, TPrinterStatus*) { return 0; }

void TPortHandlerClassCommon::SetSkipStartDocPort(DWORD dwSkip) { m_bSkipStartDocPort = dwSkip; }

DWORD TPortHandlerClassCommon::HandleDriverCommand(DWORD, DWORD) { return 1; }

DWORD TPortHandlerClassCommon::ReadBackData(DWORD, DWORD, DWORD*, LPBYTE*, DWORD*) { return 0; }

DWORD TPortHandlerClassCommon::IsBiDirPort(LPCWSTR pPortName, DWORD) {
  EPortType eType = GetPortType(pPortName);
  // The answer rests on the order of EPortType values: only types from PORT_TYPE_COM through
  // PORT_TYPE_LAN count.
  return eType >= PORT_TYPE_COM && eType <= PORT_TYPE_LAN;
}

DWORD TPortHandlerClassCommon::ShouldDeleteJob() { return 0; }

bool TPortHandlerClassCommon::GetPortTimeouts(DWORD, COMMTIMEOUTS&) { return false; }

DWORD TPortHandlerClassCommon::IsUnsolicitedStatusOnly() { return 0; }

DWORD TPortHandlerClassCommon::HasUnsolicitedStatus() { return 0; }

DWORD TPortHandlerClassCommon::UseFamilyParserFirst() { return 0; }

DWORD TPortHandlerClassCommon::GetPacketSizeLimit() { return 1024; }

DWORD TPortHandlerClassCommon::RetryFailedSend() { return 1; }

std::wstring TPortHandlerClassCommon::GetPortOptions() { return {}; }

std::wstring TPortHandlerClassCommon::GetStatusNameSuffix() { return {}; }

DWORD TPortHandlerClassCommon::GetSendBlockSize() { return 0; }

DWORD TPortHandlerClassCommon::OnCallFunction(DWORD, DWORD, DWORD, DWORD*, DWORD*) { return 1; }

// Sends the caller's buffer unchanged with no header bytes.
LPBYTE TPortHandlerClassCommon::PrepareDataToSend(LPBYTE pData, DWORD*, DWORD* pcbHeader) {
  *pcbHeader = 0;
  return pData;
}

void TPortHandlerClassCommon::OnDataSent(DWORD*) {}

DWORD TPortHandlerClassCommon::OnStartDocument() { return 1; }

DWORD TPortHandlerClassCommon::OnEndDocument() { return 1; }

// The failed-job timer: with failed-job handling on, a job that keeps failing is taken from the
// spooler once the time-out has passed. It runs only for a real job (id not 0).
DWORD TPortHandlerClassCommon::FailedJobTimeoutExpired(DWORD dwJobId) {
  // A start of 0 means the timer is not running. With a 30-second time-out (30000 ms) started at
  // tick 4000, the timer expires once the tick passes 34000.
  if (!m_bDeleteFailedJob || dwJobId == 0 || m_dwFailedJobTimerStart == 0) return 0;
  return m_pSystem->GetTickCount() - m_dwFailedJobTimerStart > m_dwFailedJobTimeout;
}

void TPortHandlerClassCommon::StartFailedJobTimer(DWORD dwJobId) {
  // A running timer keeps its first start, so repeated calls during one failure do not push the
  // expiry back.
  if (m_bDeleteFailedJob && dwJobId != 0 && m_dwFailedJobTimerStart == 0)
    m_dwFailedJobTimerStart = m_pSystem->GetTickCount();
}

DWORD TPortHandlerClassCommon::IsFailedJobTimerRunning(DWORD dwJobId) {
  return m_bDeleteFailedJob && dwJobId != 0 && m_dwFailedJobTimerStart != 0;
}

void TPortHandlerClassCommon::ResetFailedJobTimer(DWORD dwJobId) {
  // Clears the start only when failed-job handling is on and the job is real, matching the
  // conditions that start it.
  if (m_bDeleteFailedJob && dwJobId != 0) m_dwFailedJobTimerStart = 0;
}

bool TPortHandlerClassCommon::FailedJobWaitExpired() {
  // The first call starts the timer and later calls only test it, so the wait is measured from the
  // first failure.
  StartFailedJobTimer(m_dwJobId);
  return FailedJobTimeoutExpired(m_dwJobId) != 0;
}

BOOL TPortHandlerClassCommon::GetJob(HANDLE hPrinter, DWORD dwJobId, DWORD dwLevel, LPBYTE pJob, DWORD cbBuffer,
                                     LPDWORD pcbNeeded) {
  return m_pSystem->GetJob(hPrinter, dwJobId, dwLevel, pJob, cbBuffer, pcbNeeded);
}

void TPortHandlerClassCommon::ReadInfoXmlJobSettings(LPCWSTR pPrinterName) {
  CInfoSettings info(*m_pSystem, pPrinterName);
  std::optional<long> nDelete = info.Get(L"PI_DeleteFailedJobFromSpooler");
  DWORD dwDelete = 0, dwTimeoutSeconds = 0;
  if (nDelete) {
    // The "Info" value wins; once it is present, a missing PI_FailedJobTimeout gives a time-out of
    // 0.
    dwDelete = *nDelete != 0;
    dwTimeoutSeconds = info.Get(L"PI_FailedJobTimeout").value_or(0);
  } else {
    // No setting in the "Info" value: the driver-private DEVMODE may carry the two values.
    TDevmodeSettings settings = ReadDevmodeSettings(*m_pSystem, pPrinterName);
    // Both DEVMODE values must be present; otherwise handling stays off with a time-out of 0.
    if (settings.dwDeleteFailedJob != DEVMODE_VALUE_ABSENT && settings.dwFailedJobTimeout != DEVMODE_VALUE_ABSENT) {
      dwDelete = settings.dwDeleteFailedJob == 1;
      dwTimeoutSeconds = settings.dwFailedJobTimeout;
    }
  }
  m_bDeleteFailedJob = static_cast<BYTE>(dwDelete);
  // Seconds become milliseconds to match the tick difference in FailedJobTimeoutExpired: 60
  // becomes 60000.
  m_dwFailedJobTimeout = dwTimeoutSeconds * 1000;
}
