// A print job's document through the handler: opening it on the lower port monitor (StartDocument)
// and closing it with the end-of-job status and the spooler job's marks (EndDocument). Its data
// goes through the scanner (PortHandlerScanner.cpp) and out to the printer (PortHandlerSend.cpp).

#include "TPortHandlerClass.h"

#include "InfoSettings.h"
#include "JobComponent.h"
#include "LanguageTable.h"
#include "Locks.h"
#include "ParseHandler.h"
#include "PortContext.h"
#include "SharedMemory.h"
#include "System.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD START_RETRY_LIMIT_MS = 70000;
constexpr DWORD LAN_DRAIN_BUFFER_SIZE = 1280;
// A printer that keeps sending (status every few seconds, or a flood) would hold the drain for
// ever: it stops after this long or this many bytes, whichever comes first.
constexpr DWORD LAN_DRAIN_TIME_LIMIT_MS = 2000;
constexpr DWORD LAN_DRAIN_BYTE_LIMIT = 65536;
// The shortest round of the end-of-job status while the printer is not ready: a printer that fails
// at once (a closed connection) is not asked in a busy loop.
constexpr DWORD END_STATUS_ROUND_MS = 50;
// SetJob's release command (JOB_CONTROL_RELEASE_JOB), which older SDK headers lack.
constexpr DWORD JOB_CONTROL_RELEASE_JOB = 9;

// The lower port's time-outs for a job, by port type, when the family names none. An "IP_" port
// is a network port like a "LAN" one and gets its values.
COMMTIMEOUTS DefaultJobTimeouts(EPortType eType) {
  switch (eType) {
    case PORT_TYPE_COM:
    case PORT_TYPE_LPT: return {0xFFFFFFFF, 100, 100, 100, 100};
    case PORT_TYPE_USB: return {1, 1, 5, 5, 2};
    case PORT_TYPE_LAN:
    case PORT_TYPE_IP: return {1500, 1500, 3000, 1500, 1500};
    default: return {0xFFFFFFFF, 1000, 1000, 1000, 1000};
  }
}

}  // namespace

std::optional<DWORD> SpoolerJobStatus(CSystem& system, HANDLE hPrinter, DWORD dwJobId) {
  DWORD cbNeeded = 0;
  if (!system.GetJob(hPrinter, dwJobId, 1, nullptr, 0, &cbNeeded) && cbNeeded == 0 &&
      GetLastError() == ERROR_INVALID_PARAMETER)
    return std::nullopt;
  if (cbNeeded == 0) return 0;
  std::vector<BYTE> vecJob(cbNeeded);
  if (!system.GetJob(hPrinter, dwJobId, 1, vecJob.data(), cbNeeded, &cbNeeded)) return 0;
  return reinterpret_cast<JOB_INFO_1W*>(vecJob.data())->Status;
}

void TPortHandlerClassCommon::ReadTestMode() {
  m_dwTestMode = 0;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dastrel\\VornDrivers", 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    BYTE abValue[64] = {};
    DWORD cbValue = sizeof(abValue);
    if (RegQueryValueExW(hKey, L"TestMode", nullptr, nullptr, abValue, &cbValue) == ERROR_SUCCESS && cbValue > 0)
      m_dwTestMode = abValue[0];
    RegCloseKey(hKey);
  }
  if (m_dwTestMode == 1)
    m_pSystem->m_dwFlags |= 1;
  else
    m_pSystem->m_dwFlags &= ~1u;
}

TPrinterStatus TPortHandlerClassCommon::NewJobStatusBlock() {
  TPrinterStatus status{};
  status.cbSize = PRINTER_STATUS_SIZE;
  memcpy(status.szJobName, m_szJobName, sizeof(status.szJobName) - 1);
  const wchar_t* pName = GetPrinterName();
  WideCharToMultiByte(CP_ACP, 0, pName, -1, status.szPrinterName, sizeof(status.szPrinterName) - 1, nullptr, nullptr);
  lstrcpynW(status.wszPrinterName, pName, ARRAYSIZE(status.wszPrinterName));
  status.dwJobCounter = m_dwJobRecordCount;
  return status;
}

void TPortHandlerClassCommon::Publish(const TPrinterStatus& status) {
  if (m_pSharedMemory && (m_pSharedMemory->IsOpened() || m_pSharedMemory->Reopen())) m_pSharedMemory->Publish(status);
}

void TPortHandlerClassCommon::PublishCheckedStatus(const TPrinterStatus& status) {
  if (!HasUnsolicitedStatus() || status.nStatusCode != STATUS_CODE_NO_ANSWER) Publish(status);
}

void TPortHandlerClassCommon::StoreJobStatus(WORD wState, WORD wKind) {
  SHORT anValues[JOB_STATUS_VALUE_COUNT];
  for (size_t i = 0; i < JOB_STATUS_VALUE_COUNT; ++i)
    anValues[i] = i < PRINTER_STATUS_NATIVE_CODES ? m_PrinterStatus.anNativeCodes[i]
                                                  : static_cast<SHORT>(m_PrinterStatus.awLevels[i - PRINTER_STATUS_NATIVE_CODES]);
  m_pJobComponent->StoreJobStatus(m_dwJobNumber, wState, wKind, m_PrinterStatus.nStatusCode, anValues);
}

void TPortHandlerClassCommon::ReadJobSettings(LPCWSTR pPrinterName) {
  m_dwJobBytesSent = 0;
  ReadTestMode();
  m_dwLabelsOnPrinter = 0;
  {
    CPrinterDriverDataKey key(*m_pSystem, pPrinterName);
    if (key.IsOpen()) {
      Log("Reading registry OK");
      m_dwStatusRequestMode = key.ReadDword(L"StatusRequestMode").value_or(0);
      if (m_dwStatusRequestMode != 0) {
        m_dwStatusCheckType = key.ReadDword(L"StatusDelayMode").value_or(0);
        m_dwStatusCheckTimeout = key.ReadDword(L"MinimumTimeBetweenStatusRequests").value_or(0);
        m_dwMaximumLabelsOnPrinter = key.ReadDword(L"MaximumLabelsOnPrinter").value_or(0);
        LogValue("TimeBetweenRequests", m_dwStatusCheckTimeout);
        LogValue("MaximumLabelsOnPrinter", m_dwMaximumLabelsOnPrinter);
      }
    } else {
      Log("Reading registry ERROR");
    }
  }
  ReadInfoXmlJobSettings(pPrinterName);
  if (m_PacketWriter.bEnabled) {
    m_PacketWriter.dwPacketSize = std::clamp<DWORD>(GetPacketSizeLimit(), 1, PACKET_WRITER_BUFFER_SIZE);
    m_PacketWriter.dwUsed = 0;
  }
  m_bNoEndStatus = 0;
}

BOOL TPortHandlerClassCommon::StartDocument(LPWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) {
  CLogScope scope(*this, "StartDocument");
  // The port is claimed first, holding no lock and changing nothing of the handler: while the start
  // waits, the status application's calls on this handler go on with what they began with, and a
  // refusal returns at once. Only another job opening the port is the job's failure: the others
  // (another job's document, the status application) give the port back in time, so no failed-job
  // timer runs for them, and a refusal for the status application's hold gives the job its turn
  // at the spooler's next offer.
  const EPortClaim eClaim = ClaimPortForJob();
  if (eClaim == EPortClaim::HeldByJob || eClaim == EPortClaim::HeldByApplication) {
    if (eClaim == EPortClaim::HeldByApplication) m_pPortShared->RefusedForApplication(m_pSystem->GetTickCount());
    Log(eClaim == EPortClaim::HeldByJob ? "Port is currently busy - a job's document is open"
                                        : "Port is currently busy - the status application holds it");
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  // The port's job is this handler's from the moment it holds the port; a refused start leaves the
  // job another handler may be printing on the port as it is.
  if (eClaim == EPortClaim::Claimed) MakeCurrentHandler(m_pPortContext, this);
  // From here the handler's lock is held for the whole start, its waits for the lower port
  // included: a status query of this handler waits for the job. Other ports never wait for it: the
  // monitor lock is taken only for the port's open-document count (CountOpenDocument).
  CCriticalSectionLock handlerLock(m_csHandler);
  auto Refuse = [&](const std::string& strReason) {
    SetLastError(ERROR_BUSY);
    handlerLock.Leave();
    Log(strReason.c_str());
    StartFailedJobTimer(dwJobId);
    return FALSE;
  };
  const auto Seconds = [&] { return std::to_string(m_dwFailedJobTimeout / 1000); };
  if (eClaim == EPortClaim::Opening) {
    // Only the failed-job settings: another job of this handler may be printing with the others.
    ReadInfoXmlJobSettings(pPrinterName);
    return Refuse(FailedJobTimeoutExpired(dwJobId)
                      ? "Job deleted due to " + Seconds() + " seconds of inactivity in the spooler [JobRemoval]"
                      : "Port is currently busy - INITDOC");
  }
  // The job's claim goes back on every way out that does not start the job, an exception included.
  struct TClaimUntilStarted {
    CPortClaim& claim;
    bool bStarted = false;
    ~TClaimUntilStarted() {
      if (!bStarted) claim.Release();
    }
  } claim{m_JobClaim};

  // The family sets up its part of the job first, while what it keeps of the last job (its byte
  // count) is still there.
  OnStartDocument();
  ReadJobSettings(pPrinterName);
  GetMaxPacketSize(&m_dwMaxPacketSize);
  m_nSendRetries = 0;
  ResetScanner();
  m_bJobOk = 1;
  if ((dwLevel == 1 || dwLevel == 2) && pDocInfo) {
    LPCWSTR pDocName = reinterpret_cast<DOC_INFO_1W*>(pDocInfo)->pDocName;
    m_strDocumentName = pDocName ? pDocName : L"";
    memset(m_szJobName, 0, sizeof(m_szJobName));
    WideCharToMultiByte(CP_ACP, 0, m_strDocumentName.c_str(), -1, m_szJobName, sizeof(m_szJobName) - 1, nullptr,
                        nullptr);
  }
  if (GetPrinterName() != std::wstring(pPrinterName ? pPrinterName : L"")) SetPrinterName(pPrinterName);

  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!m_pSystem->OpenPrinter(pPrinterName, &hPrinter, &defaults)) return Refuse("Cannot open printer");
  m_hPrinter = hPrinter;
  m_pPortContext->m_hJobPrinter = hPrinter;
  if (FailedJobTimeoutExpired(dwJobId)) {
    // The job is taken without a document; EndDocument deletes it.
    m_dwJobId = dwJobId;
    Refuse("Clearing job after " + Seconds() + " seconds");
    return TRUE;
  }

  SetId(GetLanguageIdFromDevmode());
  bool bStarted = true;
  if (!m_bSkipStartDocPort) {
    LPBYTE pLowerDocInfo = pDocInfo;
    std::wstring strOptions = GetPortOptions();
    // The lower port monitor reads every "|" field of the document name as a port option. The
    // title comes from whoever prints: its "|" becomes a blank, so only our options follow one.
    const bool bTitleHasBar = m_strDocumentName.find(L'|') != std::wstring::npos;
    if ((!strOptions.empty() || bTitleHasBar) && (dwLevel == 1 || dwLevel == 2) && pDocInfo) {
      m_DocInfo2 = {};
      memcpy(&m_DocInfo2, pDocInfo, dwLevel == 2 ? sizeof(DOC_INFO_2W) : sizeof(DOC_INFO_1W));
      m_strOptionDocName = m_strDocumentName;
      std::replace(m_strOptionDocName.begin(), m_strOptionDocName.end(), L'|', L' ');
      m_strOptionDocName += strOptions;
      m_DocInfo2.pDocName = m_strOptionDocName.data();
      pLowerDocInfo = reinterpret_cast<LPBYTE>(&m_DocInfo2);
    }
    if (!UseStartDocPortRetry()) {
      bStarted = m_pSystem->StartDocPort(m_hPort, pPrinterName, dwJobId, dwLevel, pLowerDocInfo);
      if (bStarted) {
        CountOpenDocument(true);
        ResetFailedJobTimer(dwJobId);
      } else {
        m_dwJobId = dwJobId;
        SetJobStatusText(L"Error - No connection");
        StartFailedJobTimer(dwJobId);
      }
    } else {
      // Some port monitors answer "busy" while the printer is still connecting: ask again each
      // second for up to 70 s.
      const DWORD dwFirstTick = m_pSystem->GetTickCount();
      for (;;) {
        SetLastError(0);
        BOOL bResult = m_pSystem->StartDocPort(m_hPort, pPrinterName, dwJobId, dwLevel, pLowerDocInfo);
        DWORD dwError = GetLastError();
        if (dwError == 0) {
          CountOpenDocument(true);
        } else {
          LogValue("StartdocPort Failed", dwError);
          m_pSystem->Sleep(1000);
        }
        if (bResult && dwError == ERROR_BUSY && m_pSystem->GetTickCount() - dwFirstTick < START_RETRY_LIMIT_MS)
          continue;
        bStarted = bResult && dwError == 0;
        break;
      }
    }
  }

  m_dwJobNumber = m_dwJobRecordCount = m_dwLabelTotal = m_dwLastLabelCount = 0;
  if (bStarted) {
    m_dwJobId = dwJobId;
    if (m_PortMonitor.pfnSetPortTimeOuts) {
      const EPortType eType = GetPortType(m_strPortName.c_str());
      COMMTIMEOUTS timeouts{};
      if (!GetPortTimeouts(eType, timeouts)) timeouts = DefaultJobTimeouts(eType);
      m_pSystem->SetPortTimeOuts(m_hPort, &timeouts);
    }
    m_JobClaim.MoveTo(INDOC);
    claim.bStarted = true;
    return TRUE;
  }
  m_pSystem->ClosePrinter(m_hPrinter);
  m_hPrinter = INVALID_HANDLE_VALUE;
  handlerLock.Leave();
  Log("Cannot open port - StartDocPort failed");
  LogValue("result", 0);
  StartFailedJobTimer(dwJobId);
  return FALSE;
}

// The port's state word is shared by all handlers of the port; a job takes it only when it is idle,
// so a job never opens a second document beside a status query's, the status application's or
// another job's that is still closing. A status query in progress is waited for to its end: it
// ends within its read limits, and none begins while this start is in progress (CJobStartMark).
// Any other holder gets about a second to give the port back: the port must be taken after one of
// the first 100 pauses in which it held the port, and the start gives up after 102. A document of
// the status application does not hold the job back for longer than the call in progress: between
// two of its calls the job takes the port over from it.
TPortHandlerClassCommon::EPortClaim TPortHandlerClassCommon::ClaimPortForJob() {
  CPortShared& shared = *m_pPortShared;
  bool bClaimed = m_JobClaim.Take(IDLE, INITDOC);
  if (!bClaimed && GetState() == INITDOC) return EPortClaim::Opening;
  if (!bClaimed) bClaimed = TakePortFromDocument();
  for (int nPauses = 0; !bClaimed && nPauses < 102;) {
    m_pSystem->Sleep(10);
    if (GetState() == GETSTATUS) continue;
    ++nPauses;
    if (nPauses <= 100) bClaimed = m_JobClaim.Take(IDLE, INITDOC) || TakePortFromDocument();
  }
  if (bClaimed) {
    shared.JobStarted();
    return EPortClaim::Claimed;
  }
  return shared.IsJobHolding() ? EPortClaim::HeldByJob : EPortClaim::HeldByApplication;
}

bool TPortHandlerClassCommon::TakePortFromDocument() {
  TPortHandlerClassCommon* pHolder = m_pPortShared->m_pDocumentHolder;
  return pHolder && GetState() == INDOC && pHolder->HandDocumentTo(m_JobClaim);
}

bool TPortHandlerClassCommon::HandDocumentTo(CPortClaim& jobClaim) {
  // A call of the application in progress holds the handler's lock, and a direct exchange inside the
  // document holds the port: the job waits for either to end.
  CCriticalSectionLock lock(m_csHandler, std::try_to_lock);
  if (!lock.IsHeld() || !jobClaim.TakeOver(m_DocumentClaim, INITDOC)) return false;
  Log("QVMOpenDoc document ended: a print job waits for the port");
  EndApplicationDocument();
  return true;
}

void TPortHandlerClassCommon::CountOpenDocument(bool bOpened) {
  CCriticalSectionLock monitorLock(GetMonitorLock());
  DWORD& dwOpen = m_pPortContext->m_dwOpenDocuments;
  if (bOpened)
    ++dwOpen;
  else if (dwOpen != 0)  // a job whose lower document never started has nothing to count down
    --dwOpen;
}

BOOL TPortHandlerClassCommon::EndDocument() {
  CLogScope scope(*this, "EndDocument");
  {
    // What the job still owes the printer goes out under the handler's lock alone: a printer that
    // does not answer holds this port's calls, never another port's.
    CCriticalSectionLock handlerLock(m_csHandler);
    TPacketWriter& writer = m_PacketWriter;
    if (writer.bEnabled && writer.dwUsed != 0) {
      DWORD cbWritten = 0;
      if (!m_pSystem->WritePort(m_hPort, writer.pBuffer.get(), writer.dwUsed, &cbWritten)) {
        LogValue("pfnWritePort - Error ID:", GetLastError());
        SetLastError(ERROR_WRITE_FAULT);
      } else {
        writer.dwUsed = 0;
      }
    }
    if (!IsFailedJobTimerRunning(m_dwJobId)) {
      StoreJobStatus(JOB_SENT);
    } else {
      while (!FailedJobTimeoutExpired(m_dwJobId)) m_pSystem->Sleep(500);
      StoreJobStatus(JOB_FAILED);
    }
    if (m_bEndDocumentRecord) StoreJobStatus(JOB_DOCUMENT_END);
    // What the scanner still holds goes out now.
    SendHeldJobData();
    if (m_dwWriteState == WRITE_AFTER_COMMAND && m_pCommand && (m_pCommand->m_nFlags & FLAG_CALL_AFTER)) {
      DWORD dwResult = 1;
      HandleEmbeddedCommand(m_pCommand->m_nFunction, m_pCommand->m_nFunctionParam, COMMAND_PHASE_AFTER, &dwResult);
    }
  }

  if (m_dwWriteState != WRITE_START_OF_JOB && !m_bNoEndStatus) {
    // The end of the job waits for a good status when the settings ask for it (check type 5). A
    // family that does not answer the result word lets the job end; a printer that stays bad
    // holds it, asked again after a pause, until the job is deleted or restarted in the spooler
    // or failed-job handling gives it up.
    DWORD dwResult = 0;
    for (;;) {
      const DWORD dwRoundStart = m_pSystem->GetTickCount();
      dwResult = 1;
      if (UpdateAndPublishStatus(STATUS_MODE_END_OF_JOB, &dwResult) != 1 || dwResult != 0) break;
      if (FailedJobWaitExpired()) break;
      if (m_hPrinter != INVALID_HANDLE_VALUE) {
        const std::optional<DWORD> dwStatus = SpoolerJobStatus(*m_pSystem, m_hPrinter, m_dwJobId);
        if (!dwStatus || (*dwStatus & (JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_RESTART))) break;
      }
      const DWORD dwRound = m_pSystem->GetTickCount() - dwRoundStart;
      if (dwRound < END_STATUS_ROUND_MS) m_pSystem->Sleep(END_STATUS_ROUND_MS - dwRound);
    }
    if (dwResult == 0) m_bTimedCheck = 1;
  }

  memcpy(m_szPreviousJobName, m_szJobName, sizeof(m_szJobName));
  m_adwPreviousJobCounters[0] = m_dwJobNumber;
  m_adwPreviousJobCounters[1] = m_dwJobRecordCount;
  m_adwPreviousJobCounters[2] = m_dwLabelTotal;
  m_adwPreviousJobCounters[3] = m_dwLastLabelCount;
  memset(m_szJobName, 0, sizeof(m_szJobName));
  m_dwJobNumber = m_dwJobRecordCount = m_dwLabelTotal = m_dwLastLabelCount = 0;
  m_strDocumentName.clear();

  CCriticalSectionLock handlerLock(m_csHandler);
  // The job's last command and its end-of-job status have run: nothing the job asked is awaited
  // any more, so the next job and the next status query start as on a freshly opened port. A
  // request left unanswered says the printer was not reached; what earlier requests brought was
  // the printer's answer and stays.
  if (AbandonExchanges()) {
    TPrinterStatus status = m_PrinterStatus;
    status.nStatusCode = STATUS_CODE_NO_ANSWER;
    status.anNativeCodes[0] = -1;
    StoreStatus(status, nullptr);
    PublishCheckedStatus(status);
    m_bCheckDueAfterJob = true;
  }
  m_dwActivity = ACTIVITY_IDLE;
  // A job taken without a document (failed-job handling at its start) holds no port and ends none.
  if (m_JobClaim.IsHeld()) CloseJobDocument();

  if (m_hPrinter != INVALID_HANDLE_VALUE) {
    if (!FailedJobTimeoutExpired(m_dwJobId)) {
      const DWORD dwStatus = SpoolerJobStatus(*m_pSystem, m_hPrinter, m_dwJobId).value_or(0);
      if (!(dwStatus & JOB_STATUS_DELETING) && !ShouldDeleteJob()) {
        if (m_bJobOk) {
          m_pSystem->SetJob(m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
          m_pSystem->SetJob(m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
          if (m_bReleaseJob) m_pSystem->SetJob(m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_RELEASE_JOB);
        }
      } else {
        m_pSystem->SetJob(m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_DELETE);
      }
    } else {
      // The failed job blocked the queue beyond the administrator's time-out: clear the queue.
      m_pSystem->SetJob(m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_DELETE);
      DeleteAllJobs();
    }
    SetJobStatusCode(0);
    m_pSystem->ClosePrinter(m_hPrinter);
    m_hPrinter = INVALID_HANDLE_VALUE;
    ResetFailedJobTimer(m_dwJobId);
  }
  m_pSharedMemory.reset();
  DisableLogging();
  handlerLock.Leave();

  OnEndDocument();
  if ((m_pSystem->m_dwFlags & 1) && m_pSystem->GetOpenDocumentCount(m_hPort) > 0) {
    SetJobStatusText(L"Connections left open!");
    Log("Connections left open!");
  }
  FailedJobTimeoutExpired(m_dwJobId);
  return TRUE;
}

// The port stays the job's until its lower document is closed: the empty write and the drain may
// wait a read time-out, and a status query or a transfer of another handler let in meanwhile would
// open a second document and have its answer read away by the drain.
void TPortHandlerClassCommon::CloseJobDocument() {
  m_JobClaim.MoveTo(ENDDOC);
  const EPortType eType = GetPortType(m_strPortName.c_str());
  if (eType != PORT_TYPE_COM && eType != PORT_TYPE_LPT && eType != PORT_TYPE_USB && m_PortMonitor.pfnWritePort) {
    BYTE bNothing = 0;
    DWORD cbWritten = 0;
    m_pSystem->WritePort(m_hPort, &bNothing, 0, &cbWritten);
  }
  if (eType == PORT_TYPE_LAN && DrainsInputAtJobEnd(GetId())) {
    BYTE abInput[LAN_DRAIN_BUFFER_SIZE];
    DWORD cbRead = 0;
    const DWORD dwDrainStart = m_pSystem->GetTickCount();
    uint64_t cbDrained = 0;
    while (m_pSystem->ReadPort(m_hPort, abInput, sizeof(abInput), &cbRead) && cbRead != 0) {
      cbDrained += cbRead;
      if (cbDrained >= LAN_DRAIN_BYTE_LIMIT || m_pSystem->GetTickCount() - dwDrainStart >= LAN_DRAIN_TIME_LIMIT_MS)
        break;
      m_pSystem->Sleep(10);
    }
  }
  if (eType != PORT_TYPE_COM && eType != PORT_TYPE_LPT && eType != PORT_TYPE_USB && eType != PORT_TYPE_LAN) {
    // A network printer may drop a connection closed right behind the last bytes.
    DWORD dwSinceSend = m_pSystem->GetTickCount() - m_dwLastSendTick;
    if (dwSinceSend >= 1 && dwSinceSend < 500) m_pSystem->Sleep(500 - dwSinceSend);
  }
  // A family that opens its own documents (the skip flag) may have none open at the job's end.
  if (!m_bSkipStartDocPort || m_pSystem->GetOpenDocumentCount(m_hPort) != 0) EndLowerDocument();
  m_JobClaim.Release();
}

void TPortHandlerClassCommon::EndLowerDocument() {
  const BOOL bEnded = m_pSystem->EndDocPort(m_hPort);
  CountOpenDocument(false);
  Log(bEnded ? "EndDocPort" : "EndDocPort Failed");
}

void TPortHandlerClassCommon::GiveUpDocumentStart() {
  CCriticalSectionLock handlerLock(m_csHandler);
  if (m_JobClaim.MoveTo(ENDDOC)) {
    EndLowerDocument();
    m_JobClaim.Release();
  }
  m_pSystem->ClosePrinter(m_hPrinter);
  m_hPrinter = INVALID_HANDLE_VALUE;
  StartFailedJobTimer(m_dwJobId);
}

void TPortHandlerClassCommon::DeleteAllJobs() {
  DWORD cbNeeded = 0;
  m_pSystem->GetPrinter(m_hPrinter, 2, nullptr, 0, &cbNeeded);
  if (cbNeeded == 0) return;
  std::vector<BYTE> vecPrinter(cbNeeded);
  if (!m_pSystem->GetPrinter(m_hPrinter, 2, vecPrinter.data(), cbNeeded, &cbNeeded)) return;
  const DWORD dwJobs = reinterpret_cast<PRINTER_INFO_2W*>(vecPrinter.data())->cJobs;
  if (dwJobs == 0) return;
  DWORD cReturned = 0;
  m_pSystem->EnumJobs(m_hPrinter, 0, dwJobs, 1, nullptr, 0, &cbNeeded, &cReturned);
  if (cbNeeded == 0) return;
  std::vector<BYTE> vecJobs(cbNeeded);
  if (!m_pSystem->EnumJobs(m_hPrinter, 0, dwJobs, 1, vecJobs.data(), cbNeeded, &cbNeeded, &cReturned)) return;
  auto* pJobs = reinterpret_cast<JOB_INFO_1W*>(vecJobs.data());
  for (DWORD i = 0; i < cReturned; ++i) m_pSystem->SetJob(m_hPrinter, pJobs[i].JobId, 0, nullptr, JOB_CONTROL_DELETE);
}
