// The job-data scanner: finds the driver's in-band markers and the family's commands in the job
// data, sends the printer's data on in runs, and acts on the commands it finds.
//
// The scanner answers the spooler with the number of bytes it took, which may be fewer than it
// was given: the spooler then offers the rest again. Printer data in front of a command is sent
// first, the command in a later call; the start of a possible command at the end of a block is
// kept in the pre-buffer (and counted as taken) until the next block tells what it is.
//
// WriteToPort runs one step per scanner state (the Scan* functions) until a step finishes the call.
// The printer data up to the next command is found in one search of the parse handler, however many
// ESC bytes of printer data it holds, and waits in the spooler's block until a command or the
// block's end sends it.

#include "TPortHandlerClass.h"

#include "ByteView.h"
#include "JobComponent.h"
#include "LanguageTable.h"
#include "ParseHandler.h"
#include "StatusCheck.h"
#include "System.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE NO_JOB_TRACKING = 255;

// Offsets of the driver's settings record, counted from its marker's first byte.
constexpr DWORD SETTINGS_PAYLOAD_LENGTH = 4;
constexpr DWORD SETTINGS_TRACKING_VERSION = 6;
constexpr DWORD SETTINGS_TRACKING_VALUE = 72;
constexpr DWORD SETTINGS_LANGUAGE_TAG = 594;
constexpr DWORD SETTINGS_LOG_FOLDER = 678;
constexpr DWORD SETTINGS_INSTALLATION_NAME = 1198;
constexpr DWORD SETTINGS_MODE = 1720;
constexpr DWORD SETTINGS_FLAGS = 1722;
constexpr DWORD SETTINGS_STORE = 1724;
constexpr DWORD SETTINGS_CHECK_TYPE = 1726;
constexpr DWORD SETTINGS_CHECK_SECONDS = 1728;
constexpr DWORD SETTINGS_DELAY = 1730;
constexpr DWORD SETTINGS_OPTION = 1734;
// The payload lengths of the records that carry the extended fields.
constexpr WORD SETTINGS_VERSION_1724 = 1724;
constexpr WORD SETTINGS_VERSION_2240 = 2240;

// Offsets of the job-information record.
constexpr DWORD JOBINFO_JOB_NUMBER = 6;
constexpr DWORD JOBINFO_LABEL_COUNT = 10;
constexpr DWORD JOBINFO_TRACKING_FLAG = 14;
constexpr DWORD JOBINFO_DATA_TYPES = 16;  // versions 3 and 4

// What a failed step tells the spooler. The step began with a cleared last error, so whatever is
// left is its own: a printer that did not answer in time (30) stays; anything else -- a failed
// write, a printer error the family found, or an error some call on the way left behind, such as
// 122 from reading the job to set its status text -- is a write fault.
DWORD FailedStepError() { return GetLastError() == ERROR_READ_FAULT ? ERROR_READ_FAULT : ERROR_WRITE_FAULT; }

}  // namespace

void TPortHandlerClassCommon::ResetScanner() {
  m_dwWriteState = WRITE_START_OF_JOB;
  m_bScanCommands = 1;
  m_dwCommandId = HOOK_COMMAND_NONE;
  m_pCommand = nullptr;
  m_dwRemaining = 0;
  m_dwPendingPrint = 0;
  m_nMoreDataNeeded = 0;
  m_vecPreBuffer.clear();
  m_vecSendCarry.clear();
  m_pActiveParser = m_pParseHandler.get();
}

// One WriteToPort call: the spooler's block, the working view over it, and what the call took.
struct TPortHandlerClassCommon::TWriteCall {
  LPBYTE pData;
  DWORD cbData;
  // The block behind the bytes already classified as printer data, or the pre-buffered bytes
  // followed by the whole block (held in vecJoined).
  LPBYTE pView;
  DWORD cbView;
  std::vector<BYTE> vecJoined;
  DWORD cbTaken = 0;
  BOOL bResult = TRUE;
  DWORD dwError = 0;  // why the call failed, taken where the step failed
};

BOOL TPortHandlerClassCommon::WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) {
  if (IsLoggingEnabled()) {
    Log("<Start: WriteToPort>");
    LogValue("dwSpoolerBufferSize", cbData);
  }
  const DWORD cbClassified = std::min(m_dwPendingPrint, cbData);
  TWriteCall call{pData, cbData, pData + cbClassified, cbData - cbClassified, {}};
  if (m_nMoreDataNeeded != 0) {
    LogValue("moreDataNeeded", m_nMoreDataNeeded);
    LogValue("m_nMoreDataNeeded", m_nMoreDataNeeded);
    LogValue("dwInputBufferSize", cbData);
    call.vecJoined.reserve(m_nMoreDataNeeded + cbData);
    call.vecJoined.assign(m_vecPreBuffer.begin(), m_vecPreBuffer.begin() + m_nMoreDataNeeded);
    call.vecJoined.insert(call.vecJoined.end(), pData, pData + cbData);
    call.pView = call.vecJoined.data();
    call.cbView = static_cast<DWORD>(call.vecJoined.size());
  }

  m_dwActivity = ACTIVITY_WRITING;
  ReadUnsolicitedStatus();
  if (!m_pActiveParser) m_pActiveParser = m_pParseHandler.get();

  // One step per state until a step finishes the call.
  for (bool bGoOn = true; bGoOn;) {
    if (!m_bScanCommands) {
      m_dwWriteState = WRITE_WHOLE_COMMAND;
      m_dwRemaining = call.cbView;
    }
    if (FailedJobTimeoutExpired(m_dwJobId)) {
      // The job is beyond saving: take everything, send nothing, let the spooler finish it.
      call.cbTaken = cbData;
      m_dwWriteState = WRITE_AFTER_COMMAND;
      break;
    }
    switch (m_dwWriteState) {
      case WRITE_START_OF_JOB: bGoOn = ScanStartOfJob(call); break;
      case WRITE_FIND_COMMAND: bGoOn = ScanFindCommand(call); break;
      case WRITE_PRINTER_DATA: bGoOn = ScanPrinterData(call); break;
      case WRITE_BEFORE_COMMAND: bGoOn = ScanBeforeCommand(call); break;
      case WRITE_COMMAND_LENGTH: bGoOn = ScanCommandLength(call); break;
      case WRITE_FIXED_PART: bGoOn = ScanFixedPart(call); break;
      case WRITE_COMMAND_DATA: bGoOn = ScanCommandData(call); break;
      case WRITE_WHOLE_COMMAND: bGoOn = ScanWholeCommand(call); break;
      case WRITE_AFTER_COMMAND: bGoOn = ScanAfterCommand(call); break;
      case WRITE_SEND_PENDING: bGoOn = ScanSendPending(call); break;
      default: bGoOn = false; break;
    }
  }

  *pcbTaken = std::min(call.cbTaken, cbData);
  LogValue("WriteToPort2 result", call.bResult);
  LogValue("Bytes taken from spooler", *pcbTaken);
  LogEnd();
  if (m_bSendStopped) {
    m_bSendStopped = 0;
    return TRUE;
  }
  // Set last: the log may leave errors of its own.
  if (!call.bResult) SetLastError(call.dwError);
  return call.bResult;
}

// --- The steps: each answers whether the call goes on with the next state ---

bool TPortHandlerClassCommon::ScanStartOfJob(TWriteCall& call) {
  m_pActiveParser = m_pParseHandler.get();
  m_dwWriteState = WRITE_FIND_COMMAND;
  if (UseFamilyParserFirst() || !m_pActiveParser) {
    if (m_pParseHandler2) m_pActiveParser = m_pParseHandler2.get();
    if (!m_pActiveParser) m_bScanCommands = 0;
    return true;
  }
  Log("Find Command - CHECK HOOK");
  DWORD dwId = HOOK_COMMAND_NONE, dwSkip = 0;
  if (m_pActiveParser->FindCommand(call.pView, call.cbView, dwId, dwSkip)) return true;
  if (dwSkip == 0) {
    KeepView(call);
    m_dwWriteState = WRITE_START_OF_JOB;
    return false;
  }
  if (m_pParseHandler2)
    m_pActiveParser = m_pParseHandler2.get();
  else
    m_bScanCommands = 0;  // a job that does not start with a marker passes through whole
  return true;
}

bool TPortHandlerClassCommon::ScanFindCommand(TWriteCall& call) {
  Log("Find Command");
  DWORD dwSkip = 0;
  bool bFound = false;
  if (m_nMoreDataNeeded != 0) {
    // Pre-buffered bytes that turn out to be printer data go out with the data behind them at once.
    bFound = m_pActiveParser->FindCommand(call.pView, call.cbView, m_dwCommandId, dwSkip);
    if (!bFound && dwSkip != 0) {
      LogValue("Find Command - No cmd found - Buffer data to print - len:", dwSkip);
      m_dwRemaining = dwSkip;
      m_dwWriteState = WRITE_PRINTER_DATA;
      return true;
    }
  } else {
    // All the printer data up to the next command in one search: it waits in the spooler's block.
    bFound = m_pActiveParser->FindNextCommand(call.pView, call.cbView, m_dwCommandId, dwSkip);
    if (dwSkip != 0) {
      LogValue("Find Command - No cmd found - Buffer data to print - len:", dwSkip);
      const bool bGoOn = PendPrinterData(call, dwSkip);
      m_dwRemaining = 0;
      if (!bGoOn) return false;
    }
  }
  if (bFound) {
    LogValue("Find Command - Command found:", m_dwCommandId);
    m_pCommand = m_pActiveParser->GetCommand(m_dwCommandId);
    m_dwWriteState = WRITE_SEND_PENDING;
    return true;
  }
  if (m_dwPendingPrint == 0) {
    Log("Find Command - No cmd found - Store the data into the buffer (prebuff)");
    KeepView(call);
    return false;
  }
  LogValue("Find Command - No cmd found - need more characters (we got a candidate) - cmd:", m_dwCommandId);
  m_dwWriteState = WRITE_SEND_PENDING;
  return true;
}

bool TPortHandlerClassCommon::ScanPrinterData(TWriteCall& call) {
  // m_dwRemaining counts printer data from the start of the view.
  DWORD r = m_dwRemaining, dwOvershoot = 0;
  if (r > call.cbView) {
    dwOvershoot = r - call.cbView;  // the run goes on in the next block
    r = call.cbView;
  } else {
    m_dwWriteState = WRITE_FIND_COMMAND;
  }
  if (m_nMoreDataNeeded != 0) {
    // The pre-buffered bytes were no command after all: they go out with the data behind them.
    SendView(call, r);
    const DWORD cbWritten = call.cbTaken;
    if (cbWritten < m_nMoreDataNeeded) {
      m_vecPreBuffer.erase(m_vecPreBuffer.begin(), m_vecPreBuffer.begin() + cbWritten);
      m_nMoreDataNeeded -= cbWritten;
      call.cbTaken = 0;
    } else {
      TakeCommand(call, cbWritten);
    }
    m_dwPendingPrint = 0;
  } else if (PendPrinterData(call, r)) {
    return true;
  }
  m_dwRemaining = dwOvershoot;
  return false;
}

bool TPortHandlerClassCommon::ScanBeforeCommand(TWriteCall& call) {
  if (!m_pCommand) {
    m_dwWriteState = WRITE_FIND_COMMAND;
    return false;
  }
  if (!RunCommandHandler(call, COMMAND_PHASE_BEFORE)) return false;
  m_dwWriteState = m_pCommand->m_nType == COMMAND_TYPE_WITH_DATA ? WRITE_FIXED_PART : WRITE_COMMAND_LENGTH;
  return true;
}

bool TPortHandlerClassCommon::ScanCommandLength(TWriteCall& call) {
  DWORD dwLength = 0;
  if (!m_pActiveParser->GetCommandLength(call.pView, call.cbView, m_dwCommandId, dwLength)) {
    KeepView(call);
    return false;
  }
  // A length of 0 would find the same command at the same place for ever: it takes its pattern.
  if (dwLength == 0 && m_pCommand) dwLength = std::max<DWORD>(m_pCommand->m_nPatternLength, 1);
  m_dwRemaining = dwLength;
  const DWORD dwFlags = m_pCommand ? m_pCommand->m_nFlags : 0;
  // A command marked as data goes to the printer like the data around it.
  m_dwWriteState =
      (dwFlags & FLAG_AS_DATA) && !(dwFlags & FLAG_CALL_AFTER) ? WRITE_PRINTER_DATA : WRITE_WHOLE_COMMAND;
  return true;
}

bool TPortHandlerClassCommon::ScanFixedPart(TWriteCall& call) {
  if (m_dwRemaining == 0) m_dwRemaining = m_pCommand->m_nPatternLength;
  const DWORD d = std::min(m_dwRemaining, call.cbView);
  if (m_pCommand->m_nFlags & FLAG_SWALLOW) {
    call.cbTaken = d;
  } else if (!SendView(call, d)) {
    m_dwRemaining -= std::min(call.cbTaken, m_dwRemaining);
    return false;
  }
  if (call.cbTaken < m_dwRemaining) {
    m_dwRemaining -= call.cbTaken;
  } else {
    if (m_nMoreDataNeeded != 0) TakeCommand(call, m_dwRemaining);
    m_dwRemaining = 0;
    m_dwWriteState = WRITE_COMMAND_DATA;
  }
  return false;
}

bool TPortHandlerClassCommon::ScanCommandData(TWriteCall& call) {
  DWORD d = 0;
  const bool bComplete = m_pActiveParser->GetDataLength(call.pView, call.cbView, m_dwCommandId, d);
  d = std::min(d, call.cbView);
  bool bSent = true;
  if (m_pCommand->m_nFlags & FLAG_SWALLOW)
    call.cbTaken = d;
  else
    bSent = SendView(call, d);
  m_dwWriteState = bComplete && bSent && call.cbTaken >= d ? WRITE_AFTER_COMMAND : WRITE_COMMAND_DATA;
  return false;
}

bool TPortHandlerClassCommon::ScanWholeCommand(TWriteCall& call) {
  const DWORD d = m_dwRemaining;
  if (d > call.cbView) {
    KeepView(call);
    return false;
  }
  const DWORD dwFlags = m_pCommand ? m_pCommand->m_nFlags : 0;
  if (m_pCommand && (dwFlags & FLAG_SWALLOW)) {
    call.cbTaken = d;
  } else if (m_pCommand && (dwFlags & FLAG_HOLD_LAST_BYTE)) {
    SendView(call, d == 0 ? 0 : d - 1);
    call.cbTaken = d;
  } else if (!SendView(call, d)) {
    m_dwRemaining -= std::min(call.cbTaken, d);
    return false;
  }
  if (call.cbTaken < d) {
    m_dwRemaining -= call.cbTaken;
    return false;
  }
  if (m_nMoreDataNeeded != 0)
    TakeCommand(call, d);
  else
    m_vecPreBuffer.clear();
  // The handler of a command with data reads the command from the pre-buffer.
  if (m_pCommand && m_pCommand->m_bStoreData) m_vecPreBuffer.assign(call.pView, call.pView + d);
  m_dwRemaining = 0;
  m_dwWriteState = WRITE_AFTER_COMMAND;
  return false;
}

bool TPortHandlerClassCommon::ScanAfterCommand(TWriteCall& call) {
  if (!m_pCommand) {
    m_dwWriteState = WRITE_FIND_COMMAND;
    return false;
  }
  if ((m_pCommand->m_nFlags & FLAG_CALL_AFTER) && !RunCommandHandler(call, COMMAND_PHASE_AFTER)) return false;
  m_dwWriteState = WRITE_FIND_COMMAND;
  return true;
}

bool TPortHandlerClassCommon::ScanSendPending(TWriteCall& call) {
  bool bGoOn = true;
  if (m_dwPendingPrint != 0) {
    call.pView = call.pData;
    m_vecPreBuffer.clear();
    if (!SendView(call, m_dwPendingPrint) || call.cbTaken < m_dwPendingPrint) {
      m_dwPendingPrint -= std::min(call.cbTaken, m_dwPendingPrint);
      return false;
    }
    bGoOn = false;  // the command comes with the spooler's next offer
  }
  m_dwPendingPrint = 0;
  m_dwRemaining = 0;
  m_pCommand = m_pActiveParser->GetCommand(m_dwCommandId);
  if (!m_pCommand)
    m_dwWriteState = WRITE_FIND_COMMAND;
  else if (m_pCommand->m_nFlags & FLAG_CALL_BEFORE)
    m_dwWriteState = WRITE_BEFORE_COMMAND;
  else
    m_dwWriteState = m_pCommand->m_nType == COMMAND_TYPE_WITH_DATA ? WRITE_FIXED_PART : WRITE_COMMAND_LENGTH;
  return bGoOn;
}

// --- What the steps share ---

bool TPortHandlerClassCommon::SendView(TWriteCall& call, DWORD n) {
  DWORD cbWritten = 0;
  SetLastError(0);
  call.bResult = SendJobData(call.pView, n, &cbWritten, GetSendBlockSize()) ? TRUE : FALSE;
  if (!call.bResult) call.dwError = FailedStepError();
  call.cbTaken = cbWritten;
  return call.bResult;
}

void TPortHandlerClassCommon::KeepView(TWriteCall& call) {
  call.cbTaken = call.cbView - m_nMoreDataNeeded;
  m_vecPreBuffer.assign(call.pView, call.pView + call.cbView);
  m_nMoreDataNeeded = call.cbView;
}

void TPortHandlerClassCommon::TakeCommand(TWriteCall& call, DWORD d) {
  call.cbTaken = d - std::min(m_nMoreDataNeeded, d);
  m_nMoreDataNeeded = 0;
  m_vecPreBuffer.clear();
}

bool TPortHandlerClassCommon::PendPrinterData(TWriteCall& call, DWORD r) {
  m_dwPendingPrint += r;
  if (m_dwPendingPrint < call.cbData) {
    // Nothing is sent yet: scanning goes on behind the run.
    call.pView += r;
    call.cbView -= r;
    m_dwRemaining = 0;
    return true;
  }
  // The whole block is printer data: it goes out in one run.
  call.pView = call.pData;
  SendView(call, call.cbData);
  m_dwPendingPrint = 0;
  return false;
}

bool TPortHandlerClassCommon::RunCommandHandler(TWriteCall& call, DWORD dwPhase) {
  DWORD dwResult = 1;
  SetLastError(0);
  const DWORD dwReturned =
      HandleEmbeddedCommand(m_pCommand->m_nFunction, m_pCommand->m_nFunctionParam, dwPhase, &dwResult);
  const bool bPrinterError = dwResult == 0 && m_dwActivity == ACTIVITY_PRINTER_ERROR;
  if (dwReturned == 0 || bPrinterError) {
    call.bResult = FALSE;
    call.dwError = bPrinterError ? ERROR_WRITE_FAULT : FailedStepError();
  }
  if (dwReturned == 0 || dwResult == 0) {
    StartFailedJobTimer(m_dwJobId);
    return false;
  }
  if (m_bJobOk)
    ResetFailedJobTimer(m_dwJobId);
  else
    StartFailedJobTimer(m_dwJobId);
  return true;
}

void TPortHandlerClassCommon::SendHeldJobData() {
  // A job the failed-job time-out gave up sends nothing more; it stopped after a command.
  if (m_dwWriteState == WRITE_AFTER_COMMAND) return;
  // Held bytes are printer data once the job has ended: the start of what might have been a command,
  // or a command whose length runs past the job's end. Only a command the printer never gets stays
  // unsent.
  const bool bHeldCommand = m_dwWriteState == WRITE_BEFORE_COMMAND || m_dwWriteState == WRITE_COMMAND_LENGTH ||
                            m_dwWriteState == WRITE_WHOLE_COMMAND;
  const bool bDropped = bHeldCommand && m_pCommand && (m_pCommand->m_nFlags & FLAG_SWALLOW);
  DWORD cbWritten = 0;
  if (m_nMoreDataNeeded != 0 && !bDropped)
    SendJobData(m_vecPreBuffer.data(), m_nMoreDataNeeded, &cbWritten, GetSendBlockSize());
  m_nMoreDataNeeded = 0;
  if (!m_vecSendCarry.empty()) {
    std::vector<BYTE> vecCarry = std::move(m_vecSendCarry);
    m_vecSendCarry.clear();
    SendJobData(vecCarry.data(), static_cast<DWORD>(vecCarry.size()), &cbWritten, 0);
  }
}

DWORD TPortHandlerClassCommon::HandleEmbeddedCommand(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase,
                                                     DWORD* pdwResult) {
  *pdwResult = 1;
  DWORD dwHandled = 0;
  DWORD dwFamilyResult = OnCallFunction(dwFunction, dwParameter, dwPhase, pdwResult, &dwHandled);
  if (dwHandled) return dwFamilyResult;

  const BYTE nMode = static_cast<BYTE>(dwParameter & 0xFF);
  switch (dwFunction) {
    case FUNCTION_NO_END_STATUS:
      m_bNoEndStatus = 1;
      break;
    case FUNCTION_DELAY:
      m_pSystem->Sleep(m_dwSettingsDelay);
      m_dwSettingsDelay = 0;
      *pdwResult = 1;
      break;
    case FUNCTION_STATUS_AFTER_DATA:
      if (m_dwJobBytesSent != 0) UpdateAndPublishStatus(nMode, pdwResult);
      break;
    case FUNCTION_STATUS_UPDATE:
      UpdateAndPublishStatus(nMode, pdwResult);
      if (m_dwActivity == ACTIVITY_PRINTER_ERROR) {
        *pdwResult = 0;
        SetLastError(ERROR_WRITE_FAULT);
      }
      break;
    case FUNCTION_STATUS_MARKER:
      HandleStatusRequestMarker(dwPhase, dwParameter, pdwResult);
      break;
    case FUNCTION_DRIVER_RECORD: {
      const BYTE* pRecord = m_vecPreBuffer.data();
      const DWORD cbRecord = static_cast<DWORD>(m_vecPreBuffer.size());
      CByteView record(pRecord, cbRecord);
      const BYTE bTracking = record.Read<BYTE>(SETTINGS_TRACKING_VERSION);
      if (dwPhase == COMMAND_PHASE_AFTER) {
        if (dwParameter == 1 && bTracking != NO_JOB_TRACKING) StoreSettingsRecord(pRecord, cbRecord);
        if (dwParameter == 2 && m_wJobTrackingVersion != 0) StoreJobInformationRecord(pRecord, cbRecord);
      }
      *pdwResult = 1;
      UpdateAndPublishStatus(nMode, pdwResult);
      if (m_dwActivity == ACTIVITY_PRINTER_ERROR) {
        StoreJobStatus(JOB_FAILED);
        *pdwResult = 0;
        SetLastError(ERROR_WRITE_FAULT);
      }
      if (dwPhase == COMMAND_PHASE_AFTER) {
        if (dwParameter == 2 && m_wJobTrackingVersion != NO_JOB_TRACKING) {
          m_pJobComponent->SetData(nullptr, 0);
          StoreJobStatus(JOB_STARTED);
        } else if (dwParameter == 1 && bTracking == NO_JOB_TRACKING) {
          m_wJobTrackingVersion = NO_JOB_TRACKING;
          m_nJobTracking = 0;
        } else if (dwParameter == 1) {
          if (!m_bJobComponentStarted && cbRecord > SETTINGS_TRACKING_VERSION)
            m_bJobComponentStarted = m_pJobComponent->Init(pRecord + SETTINGS_TRACKING_VERSION,
                                                           cbRecord - SETTINGS_TRACKING_VERSION, GetPrinterName());
          StoreJobStatus(JOB_STARTED, 1);
          m_nJobTracking = record.Read<SHORT>(SETTINGS_TRACKING_VALUE);
          m_wJobTrackingVersion = bTracking;
        }
      }
      break;
    }
    default:
      *pdwResult = HandleDriverCommand(dwFunction, dwParameter);
      break;
  }
  return 1;
}

void TPortHandlerClassCommon::StoreSettingsRecord(const BYTE* pRecord, DWORD cbRecord) {
  CByteView record(pRecord, cbRecord);
  if (record.Covers(SETTINGS_LANGUAGE_TAG, 8)) {
    BYTE abTag[8];
    memcpy(abTag, pRecord + SETTINGS_LANGUAGE_TAG, sizeof(abTag));
    m_dwBiDirTypeOverride = GetBiDirTypeFromTag(abTag);
  }
  const WORD wPayload = record.Read<WORD>(SETTINGS_PAYLOAD_LENGTH);
  if (wPayload != SETTINGS_VERSION_1724 && wPayload < SETTINGS_VERSION_2240) return;
  std::wstring strLogFolder = record.WideText(SETTINGS_LOG_FOLDER, MAX_PATH);
  if (!strLogFolder.empty()) EnableLogging(strLogFolder.c_str());
  if (m_dwStatusRequestMode == 0 && record.Covers(SETTINGS_CHECK_SECONDS, sizeof(WORD))) {
    m_dwStatusCheckTimeout = record.Read<WORD>(SETTINGS_CHECK_SECONDS);
    m_dwStatusCheckType = record.Read<WORD>(SETTINGS_CHECK_TYPE);
  }
  m_wSettingsMode = record.Read<WORD>(SETTINGS_MODE);
  m_wSettingsFlags = record.Read<WORD>(SETTINGS_FLAGS);
  m_nSettingsStore = record.Read<WORD>(SETTINGS_STORE);
  m_strSettingsInstallationName = record.WideText(SETTINGS_INSTALLATION_NAME, MAX_PATH);
  if (wPayload >= SETTINGS_VERSION_2240) {
    m_dwSettingsDelay = record.Read<DWORD>(SETTINGS_DELAY);
    m_nSettingsOption = record.Read<signed char>(SETTINGS_OPTION);
  }
}

void TPortHandlerClassCommon::StoreJobInformationRecord(const BYTE* pRecord, DWORD cbRecord) {
  // Versions 2 to 4 begin with the job number, the label count and the tracking flag; any other
  // version reads as zeros.
  CByteView record(pRecord, m_wJobTrackingVersion >= 2 && m_wJobTrackingVersion <= 4 ? cbRecord : 0);
  m_dwJobNumber = record.Read<DWORD>(JOBINFO_JOB_NUMBER);
  const DWORD dwLabels = record.Read<DWORD>(JOBINFO_LABEL_COUNT);
  m_dwLabelTotal += dwLabels;
  m_dwLastLabelCount = dwLabels;
  m_nTrackingFlag = record.Read<SHORT>(JOBINFO_TRACKING_FLAG);
  // Each record names the data types of its own banks: a record without them leaves none.
  memset(m_awTrackingDataTypes, 0, sizeof(m_awTrackingDataTypes));
  if (m_wJobTrackingVersion == 3 || m_wJobTrackingVersion == 4)
    record.TryRead(JOBINFO_DATA_TYPES, m_awTrackingDataTypes);
  ++m_dwJobRecordCount;
}

void TPortHandlerClassCommon::HandleStatusRequestMarker(DWORD dwPhase, DWORD dwParameter, DWORD* pdwResult) {
  if (dwPhase != COMMAND_PHASE_AFTER) return;
  LPBYTE pReadBack = nullptr;
  DWORD cbReadBack = 0;
  if (m_nTrackingFlag) ReadBackData(4, dwParameter, pdwResult, &pReadBack, &cbReadBack);
  if (*pdwResult) {
    UpdateAndPublishStatus(static_cast<BYTE>(dwParameter & 0xFF), pdwResult);
    if (m_nTrackingFlag) {
      m_pJobComponent->SetData(pReadBack, cbReadBack);
      StoreJobStatus(JOB_SENT);
    }
  }
  delete[] pReadBack;
}
