// Every family's handler against a printer that misbehaves: garbage, its own replies cut short, with
// huge lengths in their headers or with their content spoilt, an echo of each request, a trickle,
// a flood, silence and a closed connection. The clock is the test's, so a family's longest wait
// costs nothing; what counts is that every call comes back within the family's bound, that the
// block does not read "ready" from a reply that was not the printer's, that the JSON report tells
// what the block tells, and that no reply takes more memory than the port reader's limit.

#include "AnserPrinter.h"
#include "BrotherPrinter.h"
#include "COTPrinter.h"
#include "CabPrinter.h"
#include "ClarityPrinter.h"
#include "DCPPrinter.h"
#include "DatamaxPrinter.h"
#include "DiagraphPrinter.h"
#include "DodoPrinter.h"
#include "DominoAPrinter.h"
#include "DominoPrinter.h"
#include "DriverFilesSystem.h"
#include "DriverDevmode.h"
#include "EasyPlugPrinter.h"
#include "EcbpPrinter.h"
#include "EpsonPrinter.h"
#include "FamilyTestHelpers.h"
#include "HitachiPrinter.h"
#include "ImajePrinter.h"
#include "KeyencePrinter.h"
#include "Intercom5Printer.h"
#include "IntermecPrinter.h"
#include "KoenigBauerPrinter.h"
#include "KorthoPrinter.h"
#include "LeibingerPrinter.h"
#include "LeonardoPrinter.h"
#include "LinxPrinter.h"
#include "MacsaPrinter.h"
#include "MectecPrinter.h"
#include "MPCLPrinter.h"
#include "MperiaPrinter.h"
#include "PagoPrinter.h"
#include "ReaJetPrinter.h"
#include "ReinerPrinter.h"
#include "SLCSPrinter.h"
#include "SPPLPrinter.h"
#include "SatoPrinter.h"
#include "TSCPrinter.h"
#include "TiflexPrinter.h"
#include "TestHandler.h"
#include "ToshibaTECPrinter.h"
#include "UltimatePrinter.h"
#include "ValentinPrinter.h"
#include "VideojetWsiPrinter.h"
#include "WeberBluhmPrinter.h"
#include "XmlStatusPrinter.h"
#include "ZebraPrinter.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace {

enum class EHostile {
  GARBAGE,
  TRUNCATED,
  HUGE_LENGTHS,
  TRICKLE,
  FLOOD,
  SILENCE,
  CLOSED,
  ECHO,
  WRONG_CONTENT,
  RANDOM_OF_LENGTH
};
const EHostile ALL_KINDS[] = {EHostile::GARBAGE, EHostile::TRUNCATED,     EHostile::HUGE_LENGTHS,
                              EHostile::TRICKLE, EHostile::FLOOD,         EHostile::SILENCE,
                              EHostile::CLOSED,  EHostile::ECHO,          EHostile::WRONG_CONTENT,
                              EHostile::RANDOM_OF_LENGTH};

const char* KindName(EHostile eKind) {
  switch (eKind) {
    case EHostile::GARBAGE: return "garbage";
    case EHostile::TRUNCATED: return "truncated frames";
    case EHostile::HUGE_LENGTHS: return "huge lengths";
    case EHostile::TRICKLE: return "trickle";
    case EHostile::FLOOD: return "flood";
    case EHostile::SILENCE: return "silence";
    case EHostile::CLOSED: return "closed connection";
    case EHostile::ECHO: return "echo";
    case EHostile::WRONG_CONTENT: return "wrong content";
    case EHostile::RANDOM_OF_LENGTH: return "random bytes of the reply's length";
  }
  return "?";
}

bool IsKiaro(DWORD dwBiDirType) {
  return dwBiDirType == 29 || dwBiDirType == 30 || dwBiDirType == 38 || dwBiDirType == 40;
}

// The family's own simulator writes the frames that the hostile printer then spoils; the ids
// without a family get a printer that answers nothing of its own.
std::unique_ptr<CSimulatedPrinter> FamilyPrinter(DWORD dwBiDirType) {
  switch (dwBiDirType) {
    case 1: case 2: case 7: case 12: case 16: case 23: case 24: return std::make_unique<CSatoPrinter>();
    case 8: case 9: return std::make_unique<CImajePrinter>();
    case 13: case 15: case 22: case 25: case 46: case 47: case 48: case 78: return std::make_unique<CZebraPrinter>();
    case 18: return std::make_unique<CEasyPlugPrinter>();
    case 32: case 80: return std::make_unique<CEpsonPrinter>();
    case 39: return std::make_unique<CVideojetWsiPrinter>();
    case 41: case 53: case 54: case 60: case 61: case 73: case 77: return std::make_unique<CClarityPrinter>();
    case 45: case 72: return std::make_unique<CTSCPrinter>();
    case 50: case 51: return std::make_unique<CLinxPrinter>();
    case 64: return std::make_unique<CMPCLPrinter>();
    case 69: return std::make_unique<CBrotherPrinter>();
    case 70: case 75: case 76: return std::make_unique<CIntercom5Printer>();
    case 93: return std::make_unique<CSPPLPrinter>();
    case 95: case 97: case 98: return std::make_unique<CEcbpPrinter>();
    case 96: return std::make_unique<CAnserPrinter>();
    case 99: return std::make_unique<CSLCSPrinter>();
    case 10: case 11: case 57: return std::make_unique<CCabPrinter>();
    case 14: case 19: return std::make_unique<CDatamaxPrinter>();
    case 21: case 92: return std::make_unique<CDCPPrinter>();
    case 91: return std::make_unique<CDCPPrinter>(CDCPPrinter::EDialect::Json);
    case 28: return std::make_unique<CPagoPrinter>();
    case 36: return std::make_unique<CReinerPrinter>();
    case 43: return std::make_unique<CLeonardoPrinter>();
    case 55: case 88: case 89: case 90: return std::make_unique<CMperiaPrinter>();
    case 62: return std::make_unique<CDodoPrinter>();
    case 65: return std::make_unique<CKoenigBauerPrinter>();
    case 67: return std::make_unique<CToshibaTECPrinter>();
    case 82: case 83: case 84: case 85: case 86: case 87: return std::make_unique<CReaJetPrinter>();
    case 94: return std::make_unique<CDiagraphPrinter>();
    case 100: return std::make_unique<CXmlStatusPrinter>();
    case 17: return std::make_unique<CDominoPrinter>();
    case 52: return std::make_unique<CValentinPrinter>();
    case 59: return std::make_unique<CTiflexPrinter>();
    case 71: return std::make_unique<CKeyencePrinter>();
    case 74: return std::make_unique<CUltimatePrinter>();
    case 3: case 4: case 5: case 6: {
      // A printer in error: half of a ready printer's text replies still reads ready.
      auto pPrinter = std::make_unique<CIntermecPrinter>();
      pPrinter->SetEsimAnswer("03,05\r\n");
      pPrinter->SetIplAnswer("\x10\x08\x08\x08");
      pPrinter->SetDpStatus(1, 0);
      return pPrinter;
    }
    case 26: return std::make_unique<CLeibingerPrinter>();
    case 27: return std::make_unique<CKorthoPrinter>();
    case 31: case 44: return std::make_unique<CHitachiPrinter>();
    case 49: return std::make_unique<CWeberBluhmPrinter>();
    case 20: return std::make_unique<CMectecPrinter>();
    case 33: case 34: return std::make_unique<CCOTPrinter>();
    case 35: return std::make_unique<CMacsaPrinter>();
    case 42: case 66: case 68: return std::make_unique<CDominoAPrinter>();
    default: return std::make_unique<CSimulatedPrinter>();
  }
}

// The port the family's printer answers on: Brother's printers answer only on COM and USB ports.
LPCWSTR PortName(DWORD dwBiDirType) { return dwBiDirType == 69 ? L"USB001" : L"LAN001"; }

// The control characters that frame the printers' replies (SOH, STX, ETX, ACK, CR, LF, ESC, ...): a
// reply with the wrong content keeps them. A zero byte is content: a binary field's.
bool IsFraming(BYTE b) { return b != 0 && b < 0x20; }

// Kiaro's printers answer through their vendor's status library, not through the port: the library
// misbehaves in its own ways, a record of random content, an error state with codes of random
// content, its time-out, a port it cannot open. Its record has a fixed size and comes whole from one
// call, so no kind that cuts, lengthens, trickles, floods or echoes bytes applies to it: for those
// there is no scenario, the library answers as for a healthy printer, and only the job meets the
// misbehaving port.
std::optional<std::string> KiaroScenario(EHostile eKind, std::mt19937& random) {
  auto Numbers = [&](int nCount, DWORD dwMask) {
    std::string strNumbers;
    char szNumber[16];
    for (int i = 0; i < nCount; ++i) {
      snprintf(szNumber, sizeof(szNumber), "0x%lX ", static_cast<unsigned long>(random() & dwMask));
      strNumbers += szNumber;
    }
    return strNumbers;
  };
  switch (eKind) {
    case EHostile::GARBAGE:
    case EHostile::RANDOM_OF_LENGTH:
      // A record of random bytes.
      return "main=" + Numbers(1, 0xFFFFFFFF) + "\nwarnings=" + Numbers(10, 0xFFFF) + "\nerrors=" +
             Numbers(10, 0xFFFF) + "\nfurther=" + Numbers(10, 0xFFFF) + "\nlevels=" + Numbers(8, 0xFF) + "\n";
    case EHostile::WRONG_CONTENT:
      // The printer's error state with error codes of random content.
      return "main=10\nerrors=" + Numbers(10, 0xFFFF) + "\n";
    case EHostile::SILENCE: return "result=0x30000002\n";  // the library's time-out
    case EHostile::CLOSED: return "open=fail\n";
    default: return std::nullopt;
  }
}

// A lower port whose printer misbehaves in one way. Writes reach the family's simulator, so its
// replies have the family's framing before they are spoilt. The printer's driver lists the Kiaro
// status library and its scenario among its files.
class CHostileSystem : public CDriverFilesSystem {
public:
  CHostileSystem(EHostile eKind, DWORD dwBiDirType)
      : m_eKind(eKind), m_pPrinter(FamilyPrinter(dwBiDirType)), m_random(dwBiDirType * 16 + static_cast<int>(eKind)) {
    m_pPort.reset(m_pPrinter->OpenPort(L"LAN001"));
  }

  std::mt19937& Random() { return m_random; }

  BOOL WritePort(HANDLE, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) override {
    *pcbWritten = 0;
    if (m_eKind == EHostile::CLOSED) {
      SetLastError(ERROR_NETNAME_DELETED);
      return FALSE;
    }
    if (m_eKind == EHostile::ECHO) {
      // Every byte comes back, and the printer behind never answers.
      m_strPending.append(reinterpret_cast<const char*>(pBuffer), cbBuffer);
    } else {
      DWORD cbTaken = 0;
      m_pPrinter->WritePort(*m_pPort, pBuffer, cbBuffer, &cbTaken);
    }
    if (m_eKind == EHostile::GARBAGE)
      for (int i = 0; i < 97; ++i) m_strPending += static_cast<char>(m_random() & 0xFF);
    *pcbWritten = cbBuffer;
    return TRUE;
  }

  BOOL ReadPort(HANDLE, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) override {
    *pcbRead = 0;
    switch (m_eKind) {
      case EHostile::CLOSED:
        SetLastError(ERROR_NETNAME_DELETED);
        return FALSE;
      case EHostile::SILENCE: return TRUE;
      case EHostile::FLOOD:
        // Never a pause: every read fills what it is offered.
        for (DWORD i = 0; i < cbBuffer; ++i) pBuffer[i] = static_cast<BYTE>('A' + i % 26);
        *pcbRead = cbBuffer;
        return TRUE;
      case EHostile::GARBAGE:
      case EHostile::ECHO: break;
      case EHostile::TRUNCATED: {
        // Each reply loses its second half.
        std::string strReply = ReadFromPrinter(cbBuffer);
        m_strPending += strReply.substr(0, strReply.size() / 2);
        break;
      }
      case EHostile::HUGE_LENGTHS: {
        // The bytes behind a reply's first one, where the families keep their lengths, all 0xFF.
        std::string strReply = ReadFromPrinter(cbBuffer);
        for (size_t i = 1; i < std::min<size_t>(strReply.size(), 9); ++i) strReply[i] = '\xFF';
        m_strPending += strReply;
        break;
      }
      case EHostile::TRICKLE:
        // One byte a read, for ever: the reply first, then dots.
        if (m_strPending.empty()) m_strPending = ReadFromPrinter(cbBuffer);
        if (m_strPending.empty()) m_strPending = ".";
        cbBuffer = std::min<DWORD>(cbBuffer, 1);
        break;
      case EHostile::WRONG_CONTENT:
        m_strPending += Spoilt(ReadFromPrinter(cbBuffer));
        break;
      case EHostile::RANDOM_OF_LENGTH: {
        std::string strReply = ReadFromPrinter(cbBuffer);
        for (char& ch : strReply) ch = static_cast<char>(m_random() & 0xFF);
        m_strPending += strReply;
        break;
      }
    }
    *pcbRead = static_cast<DWORD>(std::min<size_t>(cbBuffer, m_strPending.size()));
    memcpy(pBuffer, m_strPending.data(), *pcbRead);
    m_strPending.erase(0, *pcbRead);
    return TRUE;
  }

  // The lower monitor's table the handler keeps: a few of its calls bypass the seam.
  static CHostileSystem* s_pCurrent;
  static BOOL WINAPI TableWritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbWritten) {
    return s_pCurrent->WritePort(hPort, pBuffer, cbBuffer, pcbWritten);
  }
  static BOOL WINAPI TableReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
    return s_pCurrent->ReadPort(hPort, pBuffer, cbBuffer, pcbRead);
  }

private:
  std::string ReadFromPrinter(DWORD cbBuffer) {
    std::string strReply(std::max<DWORD>(cbBuffer, 1), '\0');
    DWORD cbRead = 0;
    m_pPrinter->ReadPort(*m_pPort, reinterpret_cast<BYTE*>(strReply.data()), cbBuffer, &cbRead);
    strReply.resize(cbRead);
    return strReply;
  }

  // The reply with every byte but its framing replaced by a printable character other than itself:
  // text, numbers and binary fields alike. A reply of framing only has no content to spoil: its
  // bytes are all replaced.
  std::string Spoilt(std::string strReply) {
    const bool bContent = std::any_of(strReply.begin(), strReply.end(), [](char ch) { return !IsFraming(ch); });
    for (char& ch : strReply) {
      if (bContent && IsFraming(ch)) continue;
      char chNew;
      do {
        chNew = static_cast<char>(0x20 + m_random() % 0x5F);
      } while (chNew == ch);
      ch = chNew;
    }
    return strReply;
  }

  EHostile m_eKind;
  std::unique_ptr<CSimulatedPrinter> m_pPrinter;
  std::unique_ptr<TLowerPort> m_pPort;
  std::mt19937 m_random;
  std::string m_strPending;
};
CHostileSystem* CHostileSystem::s_pCurrent = nullptr;

// Where a family's status comes from, and so which misbehaviour it is held to.
enum class EStatusSource {
  // The port: every kind but a trickle, which delivers the printer's real reply in the end, and huge
  // lengths, behind which a text reply with its first bytes spoilt may still be whole.
  Port,
  // The port, in one byte of which every value is a status (TSC): only a printer that sends no byte
  // is held to not-ready.
  AnyByteIsAStatus,
  // The Kiaro status library: the kinds it has a scenario for.
  Library,
  // Nothing: the generic handlers and the families without a status query never ask.
  NeverAsks,
};

// A family's longest wait for a status query, in ms of the test's clock: a polled family's
// query ends by its 120 s time limit and the step under way (one read pass); Imaje asks for at
// most 5 s; EasyPlug, Brother, TSC, Cab, Dodo and Toshiba TEC wait one reply time-out of 20 s,
// Leonardo one with the port quiet for 300 ms before and after, MPCL one of 20 s and a follow-up
// of 4 s, Datamax one of 5 s; Reiner reads its record 200 ms after the call, Pago its printer's
// reports for 250 ms; Macsa asks in one step; Domino A runs four exchanges; the generic handlers,
// Mectec and COT (which answers what its printer last told during a job) never ask. A job's end
// holds, with check type 5, until failed-job handling gives the job up and then finishes the
// status round under way.
struct TFamilyBounds {
  DWORD dwBiDirType;
  DWORD dwStatusMs;
  EStatusSource eSource = EStatusSource::Port;
  // The family's document start waits for the printer (COT's handshake) and may fail.
  bool bStartAsksThePrinter = false;
};
void PrintTo(const TFamilyBounds& bounds, std::ostream* pStream) { *pStream << "language id " << bounds.dwBiDirType; }

constexpr DWORD POLLED_MS = 120000 + 1000;
constexpr DWORD IMAJE_MS = 5000 + 1000;
constexpr DWORD ONE_REPLY_MS = 20000 + 1000;
constexpr DWORD MPCL_MS = 20000 + 4000 + 1000;
constexpr DWORD LEONARDO_MS = 300 + 20000 + 300 + 1000;
constexpr DWORD DATAMAX_MS = 5000 + 1000;
constexpr DWORD REINER_MS = 200 + 1000;
constexpr DWORD PAGO_MS = 250 + 1000;
constexpr DWORD NEVER_ASKS_MS = 1000;
// Clarity: up to six requests of the poll, each with its reply time-out of 20 s.
constexpr DWORD CLARITY_MS = 6 * 20000 + 1000;
// Intermec: five attempts within 5 s, the last with its pauses and read; DP one reply time-out of 5 s.
constexpr DWORD INTERMEC_MS = 5000 + 1200 + 1000;
// Weber Bluhm: the heads request and a record of each of at most eight heads, 20 s each.
constexpr DWORD WEBER_BLUHM_MS = 9 * 20000 + 1000;
// Macsa: one write pass and one read pass of 500 ms each; a reply not there by then is not waited for.
constexpr DWORD MACSA_MS = 500 + 500 + 1000;
// Domino A: four exchanges, each with its reply time-out of 20 s, and four pauses of 300 ms around
// the document the poll opens.
constexpr DWORD DOMINO_A_MS = 4 * 20000 + 4 * 300 + 1000;
// Kiaro: one call of the status library, which waits on nothing of the test's clock.
constexpr DWORD KIARO_MS = 1000;

constexpr DWORD FAILED_JOB_TIMEOUT_S = 30;
constexpr DWORD JOB_START_AND_DATA_MS = 1000;
// What the calls may add to the process's peak, far below what one flood took before the port
// reader had a limit (gigabytes); the process itself grows with every family linked into it.
const size_t MEMORY_GROWTH_LIMIT = 32u << 20;

size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PeakPagefileUsage;
}

// Whether a printer that misbehaves so must never read as ready to the family.
bool NeverReadsReady(const TFamilyBounds& bounds, EHostile eKind, bool bLibraryMisbehaves) {
  switch (bounds.eSource) {
    case EStatusSource::Port: return eKind != EHostile::TRICKLE && eKind != EHostile::HUGE_LENGTHS;
    case EStatusSource::AnyByteIsAStatus: return eKind == EHostile::SILENCE || eKind == EHostile::CLOSED;
    case EStatusSource::Library: return bLibraryMisbehaves;
    case EStatusSource::NeverAsks: return false;
  }
  return true;
}

// The report of a JSON query, which tells what its block tells: a printer not reached or unable
// to answer (-1, -10) is not accessible and nothing else is; ready (0) is no error; no status yet
// (-6) is unknown and a reply still awaited (-9) busy. Its overall status, "(no report)" without one.
std::wstring ExpectReportAgreesWithBlock(const TPrinterStatus& status, const std::vector<BYTE>& vecJson) {
  const JsonDocument report = ParseReport(reinterpret_cast<const wchar_t*>(vecJson.data()));
  if (report.HasParseError() || !report.IsObject() || !report.HasMember(L"overallStatus") ||
      !report.HasMember(L"operationState")) {
    ADD_FAILURE() << "no report";
    return L"(no report)";
  }
  const std::wstring strOverall = report[L"overallStatus"].GetString();
  const std::wstring strOperation = report[L"operationState"].GetString();
  const LONG nCode = status.nStatusCode;
  SCOPED_TRACE("status code " + std::to_string(nCode));
  EXPECT_EQ(nCode == STATUS_CODE_NO_ANSWER || nCode == STATUS_CODE_NOT_BIDIRECTIONAL, strOperation == L"notAccessible")
      << "operation state";
  if (nCode == 0) {
    EXPECT_NE(L"error", strOverall);
  }
  if (nCode == STATUS_CODE_NONE_YET) {
    EXPECT_EQ(L"unknown", strOperation);
  }
  if (nCode == STATUS_CODE_IN_PROGRESS) {
    EXPECT_EQ(L"busy", strOperation);
  }
  return strOverall;
}

// A scenario file of the Kiaro status library for the test's run, deleted with the call log the
// library writes beside it.
class CScenarioFile {
public:
  explicit CScenarioFile(DWORD dwBiDirType, EHostile eKind) {
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    m_strPath = std::wstring(szTemp) + L"hostile-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(dwBiDirType) + L"-" + std::to_wstring(static_cast<int>(eKind)) + L".ini";
  }
  ~CScenarioFile() {
    DeleteFileW(m_strPath.c_str());
    DeleteFileW((m_strPath + L".calls").c_str());
  }
  const std::wstring& Path() const { return m_strPath; }
  void Write(const std::string& strText) const {
    std::ofstream file(m_strPath.c_str(), std::ios::binary | std::ios::trunc);
    file << strText;
  }

private:
  std::wstring m_strPath;
};

class HostilePrinter : public ::testing::TestWithParam<TFamilyBounds> {};

TEST_P(HostilePrinter, EveryCallEndsInTimeWithoutAReadyFromAWrongReplyAndTheReportAgrees) {
  const TFamilyBounds bounds = GetParam();
  const DWORD dwId = bounds.dwBiDirType;
  LPWSTR pPrinter = const_cast<LPWSTR>(L"Label Printer");
  DOC_INFO_1W docInfo{const_cast<LPWSTR>(L"Labels"), nullptr, const_cast<LPWSTR>(L"RAW")};
  const std::string strJob = "^XA^FO50,50^FDHostile^FS^XZ\r\n";
  const std::wstring strJson = LR"(QVMGetJSON{"version":1,"responseType":"status3","clearCacheTimeout":0})";
  DWORD dwLongestStatus = 0, dwLongestJob = 0;
  const size_t cbPeakBefore = PeakMemory();

  for (EHostile eKind : ALL_KINDS) {
    SCOPED_TRACE(KindName(eKind));
    auto* pSystem = new CHostileSystem(eKind, dwId);
    CHostileSystem::s_pCurrent = pSystem;
    pSystem->m_vecDevmode = CDriverDevmode(200).LayoutA(dwId, 0, FAILED_JOB_TIMEOUT_S, 1).Bytes();
    // The job's end waits for a good status (check type 5).
    pSystem->SetDriverDword(L"StatusRequestMode", 1);
    pSystem->SetDriverDword(L"StatusDelayMode", 5);
    const CScenarioFile scenario(dwId, eKind);
    bool bLibraryMisbehaves = false;
    if (IsKiaro(dwId)) {
      const std::optional<std::string> strScenario = KiaroScenario(eKind, pSystem->Random());
      bLibraryMisbehaves = strScenario.has_value();
      scenario.Write(strScenario.value_or("main=2\n"));
      pSystem->m_vecDependentFiles = {BuildPath(CFLIB_STAND_IN), scenario.Path()};
    }
    const bool bNeverReady = NeverReadsReady(bounds, eKind, bLibraryMisbehaves);
    TTestPortContext context;
    context.m_PortMonitor.pfnWritePort = CHostileSystem::TableWritePort;
    context.m_PortMonitor.pfnReadPort = CHostileSystem::TableReadPort;
    std::unique_ptr<TPortHandlerClassCommon> pHandler(CreatePortHandler(&context, dwId, pSystem));
    pHandler->OpenPort(PortName(dwId), L"Label Printer", &context.m_PortMonitor, 0, nullptr, &context.m_csContext,
                       nullptr);

    // The status block ("QVMGetStatus").
    auto ExpectStatusBlock = [&](const char* pszWhen) {
      SCOPED_TRACE(pszWhen);
      const DWORD dwStart = pSystem->m_dwTick;
      TPrinterStatus status{};
      status.cbSize = PRINTER_STATUS_SIZE;
      TStatusRequest request;
      ParseGetJsonRequest(request, 0, 5, L"QVMGetStatus");
      request.m_dwBiDirType = dwId;
      pHandler->GetPrinterStatus(&status, 5, L"QVMGetStatus", request);
      const DWORD dwTaken = pSystem->m_dwTick - dwStart;
      dwLongestStatus = std::max(dwLongestStatus, dwTaken);
      EXPECT_LE(dwTaken, bounds.dwStatusMs) << "status";
      if (bNeverReady) {
        EXPECT_NE(0, status.nStatusCode) << "a misbehaving printer read as ready";
      }
    };
    ExpectStatusBlock("before the job");

    // The JSON report, and the block of its query.
    DWORD dwStart = pSystem->m_dwTick;
    std::vector<BYTE> vecJson(65536);
    DWORD cbJson = 0;
    TPrinterStatus jsonStatus{};
    jsonStatus.cbSize = PRINTER_STATUS_SIZE;
    pHandler->GetStatusJson(dwId, &jsonStatus, 5, strJson.c_str(), vecJson.data(),
                            static_cast<DWORD>(vecJson.size() - sizeof(wchar_t)), &cbJson);
    DWORD dwTaken = pSystem->m_dwTick - dwStart;
    dwLongestStatus = std::max(dwLongestStatus, dwTaken);
    EXPECT_LE(dwTaken, bounds.dwStatusMs) << "JSON";
    {
      SCOPED_TRACE("JSON");
      const std::wstring strOverall = ExpectReportAgreesWithBlock(jsonStatus, vecJson);
      if (bNeverReady) {
        EXPECT_NE(0, jsonStatus.nStatusCode) << "a misbehaving printer read as ready";
        EXPECT_NE(L"ok", strOverall) << "a misbehaving printer read as ready";
      }
    }

    // A short job; a family whose document start waits for the printer may refuse it, saying why.
    dwStart = pSystem->m_dwTick;
    SetLastError(0);
    if (pHandler->StartDocument(pPrinter, 7, 1, reinterpret_cast<LPBYTE>(&docInfo))) {
      DWORD cbTaken = 0;
      pHandler->WriteToPort(reinterpret_cast<LPBYTE>(const_cast<char*>(strJob.data())),
                            static_cast<DWORD>(strJob.size()), &cbTaken);
      pHandler->EndDocument();
    } else {
      const DWORD dwError = GetLastError();
      EXPECT_TRUE(bounds.bStartAsksThePrinter) << "the document did not start";
      EXPECT_TRUE(dwError == ERROR_WRITE_FAULT || dwError == ERROR_READ_FAULT)
          << "a refused document start says why (29, or 30: no answer in time), not " << dwError;
    }
    dwTaken = pSystem->m_dwTick - dwStart;
    dwLongestJob = std::max(dwLongestJob, dwTaken);
    EXPECT_LE(dwTaken, FAILED_JOB_TIMEOUT_S * 1000 + bounds.dwStatusMs + JOB_START_AND_DATA_MS) << "job";
    EXPECT_EQ(static_cast<DWORD>(IDLE), context.m_dwPortState);
    // What the job's own exchanges with the printer left behind reads no "ready" either.
    ExpectStatusBlock("after the job");
    EXPECT_LT(PeakMemory() - cbPeakBefore, MEMORY_GROWTH_LIMIT);
    pHandler.reset();
    CHostileSystem::s_pCurrent = nullptr;
  }
  RecordProperty("longest_status_ms", static_cast<int>(dwLongestStatus));
  RecordProperty("longest_job_ms", static_cast<int>(dwLongestJob));
  RecordProperty("peak_memory_kb", static_cast<int>(PeakMemory() >> 10));
}

constexpr EStatusSource NEVER_ASKS = EStatusSource::NeverAsks;

// Every language id with a family of its own, the generic handler with status rules (58) and one
// id of the plain generic handler (37).
INSTANTIATE_TEST_SUITE_P(
    EveryFamilyId, HostilePrinter,
    ::testing::Values(TFamilyBounds{1, POLLED_MS}, TFamilyBounds{2, POLLED_MS},
                      TFamilyBounds{37, NEVER_ASKS_MS, NEVER_ASKS},
                      TFamilyBounds{7, POLLED_MS}, TFamilyBounds{8, IMAJE_MS}, TFamilyBounds{9, IMAJE_MS},
                      TFamilyBounds{12, POLLED_MS}, TFamilyBounds{13, POLLED_MS}, TFamilyBounds{15, POLLED_MS},
                      TFamilyBounds{16, POLLED_MS}, TFamilyBounds{18, ONE_REPLY_MS}, TFamilyBounds{22, POLLED_MS},
                      TFamilyBounds{23, POLLED_MS}, TFamilyBounds{24, POLLED_MS}, TFamilyBounds{25, POLLED_MS},
                      TFamilyBounds{32, POLLED_MS}, TFamilyBounds{39, POLLED_MS}, TFamilyBounds{41, CLARITY_MS},
                      TFamilyBounds{45, ONE_REPLY_MS, EStatusSource::AnyByteIsAStatus}, TFamilyBounds{46, POLLED_MS},
                      TFamilyBounds{47, POLLED_MS}, TFamilyBounds{48, POLLED_MS}, TFamilyBounds{50, POLLED_MS},
                      TFamilyBounds{51, POLLED_MS}, TFamilyBounds{58, NEVER_ASKS_MS, NEVER_ASKS},
                      TFamilyBounds{64, MPCL_MS}, TFamilyBounds{69, ONE_REPLY_MS}, TFamilyBounds{70, POLLED_MS},
                      TFamilyBounds{72, ONE_REPLY_MS, EStatusSource::AnyByteIsAStatus},
                      TFamilyBounds{73, CLARITY_MS}, TFamilyBounds{75, POLLED_MS},
                      TFamilyBounds{76, POLLED_MS}, TFamilyBounds{78, POLLED_MS}, TFamilyBounds{80, POLLED_MS},
                      TFamilyBounds{93, POLLED_MS}, TFamilyBounds{95, POLLED_MS}, TFamilyBounds{96, POLLED_MS},
                      TFamilyBounds{97, POLLED_MS}, TFamilyBounds{98, POLLED_MS}, TFamilyBounds{99, POLLED_MS},
                      // The families built since.
                      TFamilyBounds{100, POLLED_MS}, TFamilyBounds{65, POLLED_MS}, TFamilyBounds{82, POLLED_MS},
                      TFamilyBounds{83, POLLED_MS}, TFamilyBounds{84, POLLED_MS}, TFamilyBounds{85, POLLED_MS},
                      TFamilyBounds{86, POLLED_MS}, TFamilyBounds{87, POLLED_MS}, TFamilyBounds{21, POLLED_MS},
                      TFamilyBounds{91, POLLED_MS}, TFamilyBounds{92, POLLED_MS}, TFamilyBounds{55, POLLED_MS},
                      TFamilyBounds{88, POLLED_MS}, TFamilyBounds{89, POLLED_MS}, TFamilyBounds{90, POLLED_MS},
                      TFamilyBounds{94, POLLED_MS}, TFamilyBounds{43, LEONARDO_MS}, TFamilyBounds{10, ONE_REPLY_MS},
                      TFamilyBounds{11, ONE_REPLY_MS}, TFamilyBounds{57, ONE_REPLY_MS},
                      TFamilyBounds{14, DATAMAX_MS}, TFamilyBounds{19, DATAMAX_MS},
                      TFamilyBounds{67, ONE_REPLY_MS}, TFamilyBounds{62, ONE_REPLY_MS},
                      TFamilyBounds{36, REINER_MS}, TFamilyBounds{28, PAGO_MS},
                      TFamilyBounds{17, ONE_REPLY_MS}, TFamilyBounds{52, ONE_REPLY_MS}, TFamilyBounds{59, ONE_REPLY_MS},
                      TFamilyBounds{71, ONE_REPLY_MS}, TFamilyBounds{74, ONE_REPLY_MS},
                      TFamilyBounds{3, INTERMEC_MS}, TFamilyBounds{4, INTERMEC_MS}, TFamilyBounds{5, INTERMEC_MS},
                      TFamilyBounds{6, INTERMEC_MS}, TFamilyBounds{26, NEVER_ASKS_MS, NEVER_ASKS},
                      TFamilyBounds{27, NEVER_ASKS_MS, NEVER_ASKS}, TFamilyBounds{31, NEVER_ASKS_MS, NEVER_ASKS},
                      TFamilyBounds{44, ONE_REPLY_MS}, TFamilyBounds{49, WEBER_BLUHM_MS},
                      // Kiaro, Domino A, Macsa, Mectec, COT and the other Clarity ids.
                      TFamilyBounds{29, KIARO_MS, EStatusSource::Library},
                      TFamilyBounds{30, KIARO_MS, EStatusSource::Library},
                      TFamilyBounds{38, KIARO_MS, EStatusSource::Library},
                      TFamilyBounds{40, KIARO_MS, EStatusSource::Library}, TFamilyBounds{42, DOMINO_A_MS},
                      TFamilyBounds{66, DOMINO_A_MS}, TFamilyBounds{68, DOMINO_A_MS}, TFamilyBounds{35, MACSA_MS},
                      TFamilyBounds{20, NEVER_ASKS_MS, NEVER_ASKS},
                      TFamilyBounds{33, NEVER_ASKS_MS, EStatusSource::Port, true},
                      TFamilyBounds{34, NEVER_ASKS_MS, EStatusSource::Port, true}, TFamilyBounds{53, CLARITY_MS},
                      TFamilyBounds{54, CLARITY_MS}, TFamilyBounds{60, CLARITY_MS}, TFamilyBounds{61, CLARITY_MS},
                      TFamilyBounds{77, CLARITY_MS}),
    [](const ::testing::TestParamInfo<TFamilyBounds>& info) {
      return "Id" + std::to_string(info.param.dwBiDirType);
    });

}  // namespace
