// The job-data scanner against the scanner it replaced, kept here as the oracle: random jobs of
// printer data, ESC bytes and commands, offered in random pieces to a port that takes writes in
// part or fails them, must give the same bytes to the port, the same commands to their functions
// and the same answers to the spooler.

#include "TVornPrinterHandlerClass.h"

#include "ParseHandler.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// --- The commands of a random job language ---

// How a command's length follows from the data, as the families' parse handlers read it.
enum ELengthRule : DWORD {
  LENGTH_FIXED,        // the pattern (of the first entry with the id) and a few bytes more
  LENGTH_FROM_BYTE,    // the byte behind the pattern counts the data behind it
  LENGTH_ALL,          // everything available (the base rule)
  LENGTH_ZERO,         // 0, as a faulty parse handler might answer (never in random languages)
};

struct TCommand {
  DWORD dwId;
  std::string strPattern;
  DWORD dwType, dwFlags, bStore;
  ELengthRule eRule;
};

// A parse handler of the random language; it keeps its entries as registered for the oracle.
class TRandomParser : public TParseHandler {
public:
  explicit TRandomParser(std::vector<TCommand> vecCommands) : m_vecCommands(std::move(vecCommands)) {
    for (const TCommand& c : m_vecCommands)
      AddCommand(c.dwId, c.dwType, c.dwFlags, c.dwId, c.dwId * 10, c.strPattern.data(),
                 static_cast<int>(c.strPattern.size()), c.bStore);
  }

  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override {
    const TCommand& c = Command(dwCommandId);
    const DWORD cbPattern = static_cast<DWORD>(c.strPattern.size());
    switch (c.eRule) {
      // Never 0: the scanner it replaced found such a command again for ever.
      case LENGTH_FIXED: dwLength = cbPattern + 1 + dwCommandId % 5; return true;
      case LENGTH_FROM_BYTE:
        if (dwAvailable <= cbPattern) return false;
        dwLength = cbPattern + 1 + pData[cbPattern] * 3 % 300;
        return true;
      case LENGTH_ALL: break;
      case LENGTH_ZERO: dwLength = 0; return true;
    }
    dwLength = dwAvailable;
    return true;
  }
  // Data up to the next ESC, as Sato's commands with data run.
  bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD, DWORD& dwLength) override {
    const BYTE* pEsc = std::find(pData, pData + dwAvailable, 0x1B);
    dwLength = static_cast<DWORD>(pEsc - pData);
    return pEsc != pData + dwAvailable;
  }

  // The search of the scanner that was replaced: every entry, byte by byte.
  bool OldFindCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip) const {
    dwCommandId = HOOK_COMMAND_NONE;
    dwSkip = 0;
    if (dwLength == 0) return false;
    auto IsCandidate = [&](BYTE b) {
      for (const TCommand& c : m_vecCommands)
        if (static_cast<BYTE>(c.strPattern.empty() ? 0 : c.strPattern[0]) == b) return true;
      return false;
    };
    if (!IsCandidate(pData[0])) {
      for (dwSkip = 1; dwSkip < dwLength && !IsCandidate(pData[dwSkip]);) ++dwSkip;
      return false;
    }
    DWORD nMaxPatternLength = 0;
    for (const TCommand& c : m_vecCommands) nMaxPatternLength = std::max<DWORD>(nMaxPatternLength, c.strPattern.size());
    if (nMaxPatternLength < 1) {
      dwSkip = 1;
      return false;
    }
    std::vector<bool> vecMatching(m_vecCommands.size());
    const TCommand* pShortestBefore = nullptr;
    for (DWORD p = 0; p < nMaxPatternLength; ++p) {
      if (p >= dwLength) return false;
      int nMatching = 0;
      const TCommand* pShortest = nullptr;
      for (size_t k = 0; k < m_vecCommands.size(); ++k) {
        const TCommand& command = m_vecCommands[k];
        if (p == 0) vecMatching[k] = true;
        if (vecMatching[k] && (command.strPattern.size() <= p || BYTE(command.strPattern[p]) != pData[p]))
          vecMatching[k] = false;
        if (!vecMatching[k]) continue;
        ++nMatching;
        if (!pShortest || command.strPattern.size() < pShortest->strPattern.size()) pShortest = &command;
      }
      if (nMatching == 1 && pShortest->strPattern.size() == p + 1) {
        dwCommandId = pShortest->dwId;
        return true;
      }
      if (nMatching == 0) {
        if (p > 0 && pShortestBefore && pShortestBefore->strPattern.size() == p) {
          dwCommandId = pShortestBefore->dwId;
          return true;
        }
        dwSkip = 1;
        return false;
      }
      pShortestBefore = pShortest;
    }
    return false;
  }

private:
  const TCommand& Command(DWORD dwId) const {
    return *std::find_if(m_vecCommands.begin(), m_vecCommands.end(), [&](const TCommand& c) { return c.dwId == dwId; });
  }
  std::vector<TCommand> m_vecCommands;
};

// A family's behaviour in a command's function, as the families' own handlers show it.
struct TFamilyHabits {
  // The function asks its printer on the port with bytes of its own, as a status query in the middle
  // of the job does.
  std::string strQuery;
  // Every few calls the function waits for the printer (offline, busy): it answers "not yet" to this
  // many offers of the same block, then goes on.
  int nHoldOffers = 0;
};

// The generic handler with the random language's parse handlers; it records each function call with
// the bytes the port had by then, and lets some of them fail or answer "not yet".
class TScannerHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;

  void Use(std::unique_ptr<TRandomParser> pFirst, std::unique_ptr<TRandomParser> pSecond, bool bFamilyFirst,
           DWORD dwFailedJobTimeout, const TFamilyHabits& habits) {
    SetParseHandler(std::move(pFirst));
    SetParseHandler2(std::move(pSecond));
    m_bFamilyFirst = bFamilyFirst;
    m_bDeleteFailedJob = dwFailedJobTimeout != 0;
    m_dwFailedJobTimeout = dwFailedJobTimeout;
    m_habits = habits;
  }
  DWORD UseFamilyParserFirst() override { return m_bFamilyFirst; }
  DWORD OnCallFunction(DWORD dwFunction, DWORD dwParameter, DWORD dwPhase, DWORD* pdwResult,
                       DWORD* pdwHandled) override {
    *pdwHandled = 1;
    ++m_nCalls;
    m_strEvents += "function " + std::to_string(dwFunction) + "/" + std::to_string(dwParameter) + " phase " +
                   std::to_string(dwPhase) + " at " + std::to_string(static_cast<CFakeSystem&>(System()).m_strWritten.size()) +
                   " held " + std::string(m_vecPreBuffer.begin(), m_vecPreBuffer.end()) + "\n";
    if (!m_habits.strQuery.empty()) {
      DWORD cbWritten = 0;
      System().WritePort(m_hPort, reinterpret_cast<LPBYTE>(m_habits.strQuery.data()),
                         static_cast<DWORD>(m_habits.strQuery.size()), &cbWritten);
    }
    if (m_nHoldsLeft == 0 && m_habits.nHoldOffers != 0 && m_nCalls % 4 == 1) m_nHoldsLeft = m_habits.nHoldOffers + 1;
    if (m_nHoldsLeft != 0 && --m_nHoldsLeft != 0) {
      *pdwResult = 0;
      return 1;
    }
    *pdwResult = m_nCalls % 7 == 3 ? 0 : 1;
    return m_nCalls % 11 == 5 ? 0 : 1;
  }

  // What the scanner keeps between calls.
  std::string ScannerState() const {
    return "state " + std::to_string(m_dwWriteState) + " scan " + std::to_string(m_bScanCommands) + " id " +
           std::to_string(m_dwCommandId) + " remaining " + std::to_string(m_dwRemaining) + " pending " +
           std::to_string(m_dwPendingPrint) + " held " + std::to_string(m_nMoreDataNeeded) + " buffer " +
           std::string(m_vecPreBuffer.begin(), m_vecPreBuffer.end()) + (m_pCommand ? " command" : "");
  }

  std::string m_strEvents;

private:
  bool m_bFamilyFirst = false;
  int m_nCalls = 0;
  TFamilyHabits m_habits;
  int m_nHoldsLeft = 0;  // the calls of a wait still to come, the one that goes on included
};

// The scanner that was replaced, as it was.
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

class TOldScannerHandler : public TScannerHandler {
public:
  using TScannerHandler::TScannerHandler;

  static bool OldFindCommand(TParseHandler* pParser, const BYTE* pData, DWORD dwLength, DWORD& dwId, DWORD& dwSkip) {
    return static_cast<TRandomParser*>(pParser)->OldFindCommand(pData, dwLength, dwId, dwSkip);
  }

  BOOL WriteToPort(LPBYTE pData, DWORD cbData, LPDWORD pcbTaken) override {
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
    if (!m_pActiveParser) m_pActiveParser = ParseHandler();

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
          m_pActiveParser = ParseHandler();
          m_dwWriteState = WRITE_FIND_COMMAND;
          if (UseFamilyParserFirst() || !m_pActiveParser) {
            if (ParseHandler2()) m_pActiveParser = ParseHandler2();
            if (!m_pActiveParser) m_bScanCommands = 0;
            break;
          }
          Log("Find Command - CHECK HOOK");
          DWORD dwId = HOOK_COMMAND_NONE, dwSkip = 0;
          if (OldFindCommand(m_pActiveParser, pView, cbView, dwId, dwSkip)) break;
          if (dwSkip == 0) {
            KeepView();
            m_dwWriteState = WRITE_START_OF_JOB;
            bFinished = true;
          } else if (ParseHandler2()) {
            m_pActiveParser = ParseHandler2();
          } else {
            m_bScanCommands = 0;  // a job that does not start with a marker passes through whole
          }
          break;
        }
        case WRITE_FIND_COMMAND: {
          Log("Find Command");
          DWORD dwId = HOOK_COMMAND_NONE, dwSkip = 0;
          const bool bFound = OldFindCommand(m_pActiveParser, pView, cbView, dwId, dwSkip);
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
};

// --- Random languages and jobs ---

struct TLanguage {
  std::vector<TCommand> vecFirst, vecSecond;  // the first parse handler's commands, and the family's
  bool bSecond = true;
  bool bFamilyFirst = false;
  DWORD dwFailedJobTimeout = 0;
  TFamilyHabits habits;
};

// Patterns from a few bytes, so that they share beginnings, repeat and run into the printer data.
const std::string PATTERN_BYTES = "\x1b\x1b#AB\x02\x01\x03";

std::vector<TCommand> RandomCommands(std::mt19937& random, DWORD dwFirstId) {
  std::vector<TCommand> vecCommands;
  // Now and then a large set whose patterns start with letters too: more first bytes than the vector
  // compares serve, and candidates everywhere in the printer data.
  const bool bLarge = random() % 10 == 0;
  const size_t nCommands = bLarge ? 20 + random() % 20 : 1 + random() % 8;
  for (size_t k = 0; k < nCommands; ++k) {
    TCommand c{};
    c.dwId = !vecCommands.empty() && random() % 15 == 0 ? vecCommands.back().dwId : dwFirstId + DWORD(k);
    const size_t cbPattern = random() % 40 == 0 ? 0 : 1 + random() % 4;
    for (size_t i = 0; i < cbPattern; ++i) {
      char cFirst = random() % 4 == 0 ? '\x02' : '\x1b';
      if (bLarge && random() % 2 == 0) cFirst = static_cast<char>('a' + random() % 26);
      c.strPattern += i == 0 ? cFirst : PATTERN_BYTES[random() % PATTERN_BYTES.size()];
    }
    c.dwType = 1 + random() % 3;
    for (DWORD dwFlag : {FLAG_CALL_BEFORE, FLAG_CALL_AFTER, FLAG_SWALLOW, FLAG_AS_DATA, FLAG_HOLD_LAST_BYTE})
      if (random() % 3 == 0) c.dwFlags |= dwFlag;
    c.bStore = random() % 2;
    c.eRule = static_cast<ELengthRule>(random() % 3);
    vecCommands.push_back(c);
  }
  return vecCommands;
}

TLanguage RandomLanguage(std::mt19937& random) {
  TLanguage language;
  language.vecFirst = RandomCommands(random, 1);
  language.vecSecond = RandomCommands(random, 100);
  language.bSecond = random() % 3 != 0;
  language.bFamilyFirst = random() % 4 == 0;
  language.dwFailedJobTimeout = random() % 3 == 0 ? 200 : 0;
  if (random() % 2 == 0) language.habits.strQuery = random() % 2 ? "?" : "\x1b" "s\r\n";
  if (random() % 2 == 0) language.habits.nHoldOffers = 1 + static_cast<int>(random() % 4);
  return language;
}

// Printer data with lone ESC bytes, long plain runs, and the patterns of both command sets followed
// by bytes that make lengths and terminators.
std::string RandomJob(std::mt19937& random, const TLanguage& language) {
  std::string strJob;
  const size_t cbJob = 100 + random() % 6000;
  while (strJob.size() < cbJob) {
    switch (random() % 6) {
      case 0: strJob.append(random() % 5 == 0 ? 256 + random() % 1500 : random() % 40, char('a' + random() % 26)); break;
      case 1: strJob += '\x1b'; break;
      case 2: strJob += PATTERN_BYTES[random() % PATTERN_BYTES.size()]; break;
      case 3:
      case 4: {
        const auto& vecCommands = random() % 2 ? language.vecFirst : language.vecSecond;
        strJob += vecCommands[random() % vecCommands.size()].strPattern;
        break;
      }
      default: strJob += char(random()); break;
    }
  }
  return strJob;
}

struct TRun {
  std::string strAnswers;  // each offer, the bytes taken, the result and the scanner's state
  std::string strWritten;  // what the port was given
  std::string strEvents;   // the functions called, with the bytes written before each
};

// One job through a handler: the spooler offers it in pieces and offers again what was not taken, the
// port takes some writes in part and fails others.
template <class THandler>
TRun RunJob(const TLanguage& language, std::string strJob, unsigned nSeed) {
  TTestHandler<THandler> test(0);
  std::mt19937 port(nSeed);
  test.pSystem->m_onWrite = [&](DWORD& cbTake) {
    const unsigned nRoll = port() % 12;
    if (nRoll <= 1) cbTake = port() % (cbTake + 1);
    return nRoll != 1;
  };
  test.pHandler->Use(std::make_unique<TRandomParser>(language.vecFirst),
                     language.bSecond ? std::make_unique<TRandomParser>(language.vecSecond) : nullptr,
                     language.bFamilyFirst, language.dwFailedJobTimeout, language.habits);
  DOC_INFO_1W info{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};
  EXPECT_TRUE(test.pHandler->StartDocument(const_cast<LPWSTR>(L"Label Printer"), 7, 1, reinterpret_cast<LPBYTE>(&info)));

  TRun run;
  std::mt19937 spooler(nSeed + 1);
  size_t nAt = 0;
  int nStalls = 0;
  while (nAt < strJob.size() && nStalls < 40) {
    DWORD cbPiece = static_cast<DWORD>(std::min<size_t>(spooler() % 4 == 0 ? 4096 : 1 + spooler() % 100, strJob.size() - nAt));
    while (cbPiece != 0 && nStalls < 40) {
      DWORD cbTaken = 0;
      const BOOL bResult = test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(&strJob[nAt]), cbPiece, &cbTaken);
      run.strAnswers += std::to_string(cbPiece) + ":" + std::to_string(cbTaken) + (bResult ? " " : "! ") +
                        test.pHandler->ScannerState() + "\n";
      cbTaken = std::min(cbTaken, cbPiece);
      nAt += cbTaken;
      cbPiece -= cbTaken;
      nStalls = cbTaken != 0 ? 0 : nStalls + 1;
    }
  }
  test.pHandler->EndDocument();
  run.strWritten = test.pSystem->m_strWritten;
  run.strEvents = test.pHandler->m_strEvents;
  return run;
}

TEST(JobScanner, GivesTheSameBytesCommandsAndAnswersAsTheScannerItReplaced) {
  size_t nEvents = 0, cbWritten = 0;
  for (unsigned nSeed = 1; nSeed <= 4000; ++nSeed) {
    std::mt19937 random(nSeed);
    const TLanguage language = RandomLanguage(random);
    const std::string strJob = RandomJob(random, language);
    const TRun expected = RunJob<TOldScannerHandler>(language, strJob, nSeed);
    const TRun actual = RunJob<TScannerHandler>(language, strJob, nSeed);
    ASSERT_EQ(expected.strAnswers, actual.strAnswers) << "seed " << nSeed;
    ASSERT_EQ(expected.strEvents, actual.strEvents) << "seed " << nSeed;
    ASSERT_TRUE(expected.strWritten == actual.strWritten) << "seed " << nSeed;
    nEvents += std::count(actual.strEvents.begin(), actual.strEvents.end(), '\n');
    cbWritten += actual.strWritten.size();
  }
  // The jobs found commands and reached the port.
  EXPECT_GT(nEvents, 1000u);
  EXPECT_GT(cbWritten, 1000000u);
}

// A job of plain data and one command, in pieces of 3 bytes, through the new scanner (or the old).
template <class THandler = TScannerHandler>
TRun RunCommandJob(const TCommand& command, const std::string& strJob, const TFamilyHabits& habits = {}) {
  // The job starts without a marker of the first parse handler: the family's takes over.
  TTestHandler<THandler> test(0);
  test.pHandler->Use(std::make_unique<TRandomParser>(std::vector<TCommand>{}),
                     std::make_unique<TRandomParser>(std::vector<TCommand>{command}), false, 0, habits);
  DOC_INFO_1W info{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};
  EXPECT_TRUE(test.pHandler->StartDocument(const_cast<LPWSTR>(L"Label Printer"), 7, 1, reinterpret_cast<LPBYTE>(&info)));
  TRun run;
  std::string strData = strJob;
  size_t nAt = 0;
  for (int nCalls = 0; nAt < strData.size() && nCalls < 100; ++nCalls) {
    DWORD cbTaken = 0;
    const DWORD cbOffer = static_cast<DWORD>(std::min<size_t>(3, strData.size() - nAt));
    test.pHandler->WriteToPort(reinterpret_cast<LPBYTE>(&strData[nAt]), cbOffer, &cbTaken);
    nAt += std::min(cbTaken, cbOffer);
  }
  run.strAnswers = std::to_string(nAt);
  test.pHandler->EndDocument();
  run.strWritten = test.pSystem->m_strWritten;
  run.strEvents = test.pHandler->m_strEvents;
  return run;
}

TEST(JobScanner, BytesHeldForACommandThatTheJobEndsInsideArePrinterDataAtItsEnd) {
  const std::string strCut = "ab\x1bQ" "P" "cd";  // "P" announces 243 bytes
  struct TCase {
    const char* pszName;
    DWORD dwFlags;
    ELengthRule eRule;
    std::string strJob, strExpected;
  } aCases[] = {
      {"length runs past the end", FLAG_CALL_AFTER, LENGTH_FROM_BYTE, strCut, strCut},
      {"length not known yet", 0, LENGTH_FROM_BYTE, "ab\x1bQ", "ab\x1bQ"},
      {"a command the printer never gets", FLAG_SWALLOW, LENGTH_FROM_BYTE, strCut, "ab"},
      {"a complete command", FLAG_CALL_AFTER, LENGTH_FROM_BYTE, "ab\x1bQ\x01" "abcd", "ab\x1bQ\x01" "abcd"},
  };
  for (const TCase& c : aCases) {
    const TRun run = RunCommandJob({30, "\x1bQ", 2, c.dwFlags, 0, c.eRule}, c.strJob);
    EXPECT_EQ(std::to_string(c.strJob.size()), run.strAnswers) << c.pszName;
    EXPECT_EQ(c.strExpected, run.strWritten) << c.pszName;
    // The function of a command cut off never runs.
    EXPECT_EQ(c.strJob == c.strExpected && c.strJob != strCut && c.dwFlags != 0, !run.strEvents.empty()) << c.pszName;
  }
}

TEST(JobScanner, ACommandLengthOfZeroStillTakesThePattern) {
  for (DWORD dwFlags : {DWORD(0), FLAG_CALL_AFTER}) {
    const TRun run = RunCommandJob({30, "\x1bQ", 2, dwFlags, 0, LENGTH_ZERO}, "ab\x1bQcd\x1bQ");
    EXPECT_EQ("8", run.strAnswers) << dwFlags;
    EXPECT_EQ("ab\x1bQcd\x1bQ", run.strWritten) << dwFlags;
  }
}

TEST(JobScanner, AFunctionThatWaitsForItsPrinterGetsTheSameBlockAgainAndTheDataFollowItsQueries) {
  // A record the printer never gets, whose function asks the printer ("?") and finds it offline on
  // three offers of the block behind it before it goes on: the job's data reach the printer after
  // the fourth query, whole and once.
  const TCommand record{30, "\x1bQ", 2, FLAG_CALL_AFTER | FLAG_SWALLOW, 1, LENGTH_FROM_BYTE};
  const std::string strJob = "ab\x1bQ\x01xyzLABELS";  // the record's byte 01 counts 3 bytes behind it
  const TFamilyHabits habits{"?", 3};
  const TRun expected = RunCommandJob<TOldScannerHandler>(record, strJob, habits);
  const TRun actual = RunCommandJob(record, strJob, habits);
  EXPECT_EQ("ab????LABELS", actual.strWritten);
  EXPECT_EQ(std::to_string(strJob.size()), actual.strAnswers);
  EXPECT_EQ(4, std::count(actual.strEvents.begin(), actual.strEvents.end(), '\n'));
  EXPECT_EQ(expected.strWritten, actual.strWritten);
  EXPECT_EQ(expected.strEvents, actual.strEvents);
}

}  // namespace
