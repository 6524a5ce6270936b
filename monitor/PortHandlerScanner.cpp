// The job-data scanner: finds the driver's in-band markers and the family's commands in the job
// data, sends the printer's data on in runs, and acts on the commands it finds.
//
// The scanner answers the spooler with the number of bytes it took, which may be fewer than it
// was given: the spooler then offers the rest again. Printer data in front of a command is sent
// first, the command in a later call; the start of a possible command at the end of a block is
// kept in the pre-buffer (and counted as taken) until the next block tells what it is.

#include "TPortHandlerClass.h"

#include "BiDirType.h"
#include "ByteView.h"
#include "JobComponent.h"
#include "ParseHandler.h"
#include "System.h"

#include <algorithm>
#include <cstring>

namespace {

// Scanner states (m_dwWriteState).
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

constexpr DWORD PHASE_AFTER = 9;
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

BOOL TPortHandlerClassCommon::WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) {
  if (IsLoggingEnabled()) {
    Log("<Start: WriteToPort>");
    LogValue("dwSpoolerBufferSize", cbData);
  }
  // The working view: the block behind the bytes already classified as printer data, or the
  // pre-buffered bytes followed by the whole block.
  std::vector<BYTE> vecJoined;
  LPBYTE pView = pData + std::min(m_dwPendingPrint, cbData);
  DWORD cbView = cbData - std::min(m_dwPendingPrint, cbData);
  if (m_nMoreDataNeeded != 0) {
    LogValue("moreDataNeeded", m_nMoreDataNeeded);
    LogValue("m_nMoreDataNeeded", m_nMoreDataNeeded);
    LogValue("dwInputBufferSize", cbData);
    vecJoined.reserve(m_nMoreDataNeeded + cbData);
    vecJoined.assign(m_vecPreBuffer.begin(), m_vecPreBuffer.begin() + m_nMoreDataNeeded);
    vecJoined.insert(vecJoined.end(), pData, pData + cbData);
    pView = vecJoined.data();
    cbView = static_cast<DWORD>(vecJoined.size());
  }

  m_dwActivity = ACTIVITY_WRITING;
  DWORD cbTaken = 0;
  BOOL bResult = TRUE;
  ReadUnsolicitedStatus();
  if (!m_pActiveParser) m_pActiveParser = m_pParseHandler.get();

  // Sends the view's first n bytes; the bytes written are the bytes taken.
  auto Send = [&](DWORD n) {
    DWORD cbWritten = 0;
    bResult = SendJobData(pView, n, &cbWritten, GetSendBlockSize()) ? TRUE : FALSE;
    cbTaken = cbWritten;
    return bResult;
  };
  // Keeps the whole view in the pre-buffer: its new bytes count as taken.
  auto KeepView = [&]() {
    cbTaken = cbView - m_nMoreDataNeeded;
    m_vecPreBuffer.assign(pView, pView + cbView);
    m_nMoreDataNeeded = cbView;
  };
  // Bytes of a command already taken: the pre-buffered ones were taken by an earlier call.
  auto TakeCommand = [&](DWORD d) {
    cbTaken = d - std::min(m_nMoreDataNeeded, d);
    m_nMoreDataNeeded = 0;
    m_vecPreBuffer.clear();
  };
  // The state a found command goes to: its handler first, its fixed part, or its length.
  auto CommandState = [&]() -> DWORD {
    if (!m_pCommand) return WRITE_FIND_COMMAND;
    if (m_pCommand->m_nFlags & FLAG_CALL_BEFORE) return WRITE_BEFORE_COMMAND;
    return m_pCommand->m_nType == COMMAND_TYPE_WITH_DATA ? WRITE_FIXED_PART : WRITE_COMMAND_LENGTH;
  };
  // After a command's handler: a failure or a "not yet" stops this call, so the command is
  // offered again with the spooler's next block.
  auto AfterHandler = [&](DWORD dwReturned, DWORD dwResult) {
    if (dwReturned == 0) bResult = FALSE;
    if (dwResult == 0 && m_dwActivity == ACTIVITY_PRINTER_ERROR) {
      bResult = FALSE;
      SetLastError(ERROR_WRITE_FAULT);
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
  };

  for (bool bFinished = false; !bFinished;) {
    if (!m_bScanCommands) {
      m_dwWriteState = WRITE_WHOLE_COMMAND;
      m_dwRemaining = cbView;
    }
    if (FailedJobTimeoutExpired(m_dwJobId)) {
      // The job is beyond saving: take everything, send nothing, let the spooler finish it.
      cbTaken = cbData;
      m_dwWriteState = WRITE_AFTER_COMMAND;
      break;
    }
    switch (m_dwWriteState) {
      case WRITE_START_OF_JOB: {
        m_pActiveParser = m_pParseHandler.get();
        m_dwWriteState = WRITE_FIND_COMMAND;
        if (UseFamilyParserFirst() || !m_pActiveParser) {
          if (m_pParseHandler2) m_pActiveParser = m_pParseHandler2.get();
          if (!m_pActiveParser) m_bScanCommands = 0;
          break;
        }
        Log("Find Command - CHECK HOOK");
        DWORD dwId = HOOK_COMMAND_NONE, dwSkip = 0;
        if (m_pActiveParser->FindCommand(pView, cbView, dwId, dwSkip)) break;
        if (dwSkip == 0) {
          KeepView();
          m_dwWriteState = WRITE_START_OF_JOB;
          bFinished = true;
        } else if (m_pParseHandler2) {
          m_pActiveParser = m_pParseHandler2.get();
        } else {
          m_bScanCommands = 0;  // a job that does not start with a marker passes through whole
        }
        break;
      }
      case WRITE_FIND_COMMAND: {
        Log("Find Command");
        DWORD dwId = HOOK_COMMAND_NONE, dwSkip = 0;
        const bool bFound = m_pActiveParser->FindCommand(pView, cbView, dwId, dwSkip);
        m_dwCommandId = dwId;
        if (bFound) {
          LogValue("Find Command - Command found:", dwId);
          m_pCommand = m_pActiveParser->GetCommand(dwId);
          m_dwWriteState = WRITE_SEND_PENDING;
        } else if (dwSkip == 0) {
          if (m_dwPendingPrint == 0) {
            Log("Find Command - No cmd found - Store the data into the buffer (prebuff)");
            KeepView();
            bFinished = true;
          } else {
            LogValue("Find Command - No cmd found - need more characters (we got a candidate) - cmd:", dwId);
            m_dwWriteState = WRITE_SEND_PENDING;
          }
        } else {
          LogValue("Find Command - No cmd found - Buffer data to print - len:", dwSkip);
          m_dwRemaining = dwSkip;
          m_dwWriteState = WRITE_PRINTER_DATA;
        }
        break;
      }
      case WRITE_PRINTER_DATA: {
        // m_dwRemaining counts printer data from the start of the view.
        DWORD r = m_dwRemaining, dwOvershoot = 0;
        if (r > cbView) {
          dwOvershoot = r - cbView;  // the run goes on in the next block
          r = cbView;
        } else {
          m_dwWriteState = WRITE_FIND_COMMAND;
        }
        if (m_nMoreDataNeeded != 0) {
          // The pre-buffered bytes were no command after all: they go out with the data behind them.
          Send(r);
          const DWORD cbWritten = cbTaken;
          if (cbWritten < m_nMoreDataNeeded) {
            m_vecPreBuffer.erase(m_vecPreBuffer.begin(), m_vecPreBuffer.begin() + cbWritten);
            m_nMoreDataNeeded -= cbWritten;
            cbTaken = 0;
          } else {
            TakeCommand(cbWritten);
          }
          m_dwPendingPrint = 0;
        } else {
          m_dwPendingPrint += r;
          if (m_dwPendingPrint < cbData) {
            // Nothing was sent: scanning goes on behind the run in this call.
            pView += r;
            cbView -= r;
            m_dwRemaining = 0;
            break;
          }
          // The whole block is printer data: send it in one run.
          pView = pData;
          Send(cbData);
          m_dwPendingPrint = 0;
        }
        m_dwRemaining = dwOvershoot;
        bFinished = true;
        break;
      }
      case WRITE_BEFORE_COMMAND: {
        if (!m_pCommand) {
          m_dwWriteState = WRITE_FIND_COMMAND;
          bFinished = true;
          break;
        }
        DWORD dwResult = 1;
        DWORD dwReturned =
            HandleEmbeddedCommand(m_pCommand->m_nFunction, m_pCommand->m_nFunctionParam, 4, &dwResult);
        if (!AfterHandler(dwReturned, dwResult)) {
          bFinished = true;
          break;
        }
        m_dwWriteState = m_pCommand->m_nType == COMMAND_TYPE_WITH_DATA ? WRITE_FIXED_PART : WRITE_COMMAND_LENGTH;
        break;
      }
      case WRITE_COMMAND_LENGTH: {
        DWORD dwLength = 0;
        if (!m_pActiveParser->GetCommandLength(pView, cbView, m_dwCommandId, dwLength)) {
          KeepView();
          bFinished = true;
          break;
        }
        m_dwRemaining = dwLength;
        const DWORD dwFlags = m_pCommand ? m_pCommand->m_nFlags : 0;
        // A command marked as data goes to the printer like the data around it.
        m_dwWriteState = (dwFlags & FLAG_AS_DATA) && !(dwFlags & FLAG_CALL_AFTER) ? WRITE_PRINTER_DATA
                                                                                   : WRITE_WHOLE_COMMAND;
        break;
      }
      case WRITE_FIXED_PART: {
        if (m_dwRemaining == 0) m_dwRemaining = m_pCommand->m_nPatternLength;
        const DWORD d = std::min(m_dwRemaining, cbView);
        if (m_pCommand->m_nFlags & FLAG_SWALLOW) {
          cbTaken = d;
        } else if (!Send(d)) {
          m_dwRemaining -= std::min(cbTaken, m_dwRemaining);
          bFinished = true;
          break;
        }
        if (cbTaken < m_dwRemaining) {
          m_dwRemaining -= cbTaken;
        } else {
          if (m_nMoreDataNeeded != 0) TakeCommand(m_dwRemaining);
          m_dwRemaining = 0;
          m_dwWriteState = WRITE_COMMAND_DATA;
        }
        bFinished = true;
        break;
      }
      case WRITE_COMMAND_DATA: {
        DWORD d = 0;
        const bool bComplete = m_pActiveParser->GetDataLength(pView, cbView, m_dwCommandId, d);
        d = std::min(d, cbView);
        bool bSent = true;
        if (m_pCommand->m_nFlags & FLAG_SWALLOW)
          cbTaken = d;
        else
          bSent = Send(d);
        m_dwWriteState = bComplete && bSent && cbTaken >= d ? WRITE_AFTER_COMMAND : WRITE_COMMAND_DATA;
        bFinished = true;
        break;
      }
      case WRITE_WHOLE_COMMAND: {
        const DWORD d = m_dwRemaining;
        if (d > cbView) {
          KeepView();
          bFinished = true;
          break;
        }
        const DWORD dwFlags = m_pCommand ? m_pCommand->m_nFlags : 0;
        if (m_pCommand && (dwFlags & FLAG_SWALLOW)) {
          cbTaken = d;
        } else if (m_pCommand && (dwFlags & FLAG_HOLD_LAST_BYTE)) {
          Send(d == 0 ? 0 : d - 1);
          cbTaken = d;
        } else if (!Send(d)) {
          m_dwRemaining -= std::min(cbTaken, d);
          bFinished = true;
          break;
        }
        if (cbTaken < d) {
          m_dwRemaining -= cbTaken;
        } else {
          if (m_nMoreDataNeeded != 0) {
            TakeCommand(d);
          } else {
            m_vecPreBuffer.clear();
          }
          // The handler of a command with data reads the command from the pre-buffer.
          if (m_pCommand && m_pCommand->m_bStoreData) m_vecPreBuffer.assign(pView, pView + d);
          m_dwRemaining = 0;
          m_dwWriteState = WRITE_AFTER_COMMAND;
        }
        bFinished = true;
        break;
      }
      case WRITE_AFTER_COMMAND: {
        if (!m_pCommand) {
          m_dwWriteState = WRITE_FIND_COMMAND;
          bFinished = true;
          break;
        }
        if (m_pCommand->m_nFlags & FLAG_CALL_AFTER) {
          DWORD dwResult = 1;
          DWORD dwReturned =
              HandleEmbeddedCommand(m_pCommand->m_nFunction, m_pCommand->m_nFunctionParam, PHASE_AFTER, &dwResult);
          if (!AfterHandler(dwReturned, dwResult)) {
            bFinished = true;
            break;
          }
        }
        m_dwWriteState = WRITE_FIND_COMMAND;
        break;
      }
      case WRITE_SEND_PENDING: {
        if (m_dwPendingPrint != 0) {
          pView = pData;
          m_vecPreBuffer.clear();
          if (!Send(m_dwPendingPrint) || cbTaken < m_dwPendingPrint) {
            m_dwPendingPrint -= std::min(cbTaken, m_dwPendingPrint);
            bFinished = true;
            break;
          }
          bFinished = true;  // the command comes with the spooler's next offer
        }
        m_dwPendingPrint = 0;
        m_dwRemaining = 0;
        m_pCommand = m_pActiveParser->GetCommand(m_dwCommandId);
        m_dwWriteState = CommandState();
        break;
      }
      default:
        bFinished = true;
        break;
    }
  }

  *pcbTaken = std::min(cbTaken, cbData);
  LogValue("WriteToPort2 result", bResult);
  LogValue("Bytes taken from spooler", *pcbTaken);
  LogEnd();
  if (m_bSendStopped) {
    m_bSendStopped = 0;
    return TRUE;
  }
  return bResult;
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
      if (dwPhase == PHASE_AFTER) {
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
      if (dwPhase == PHASE_AFTER) {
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
  if (dwPhase != PHASE_AFTER) return;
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
