// A held port's JSON report tells the status a job's checks stored in the family's own meaning,
// through the real DLL: the printer's state changes during the job, away from the state the last
// free-port query read, and at every step of the job's checks, with the job holding the port,
// "QVMGetJSON" tells the state "QVMGetStatus" reads as a free port's report of the same state does:
// the same overall status and, for an error or a warning, the same item.

#include "ClarityPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "ReaJetPrinter.h"
#include "SatoPrinter.h"
#include "UltimatePrinter.h"
#include "ZebraPrinter.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace DriverRecords;

// What a report tells: its overall status and the internal id of its first status entry.
struct TTold {
  std::wstring strOverall, strItem;
  bool operator==(const TTold&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTold& told) {
  return out << std::string(told.strOverall.begin(), told.strOverall.end()) << "/"
             << std::string(told.strItem.begin(), told.strItem.end());
}

// A report built for this very call: no cached one answers it.
TTold Told(CSpoolerStandIn& spooler, HANDLE hPort) {
  const JsonDocument report =
      ParseReport(ReportText(spooler, hPort, L"{\"version\":1,\"responseType\":\"status\",\"clearCacheTimeout\":0}"));
  if (report.HasParseError() || !report.IsObject() || !report.HasMember(L"overallStatus")) return {L"(no report)", L""};
  TTold told{report[L"overallStatus"].GetString(), L""};
  if (report.HasMember(L"deviceStatus") && !report[L"deviceStatus"].GetArray().Empty())
    told.strItem = MemberText(report[L"deviceStatus"].GetArray()[0], L"internalId");
  return told;
}

// What "QVMGetStatus" and "QVMGetJSON" tell: the block's status code and the printer's codes
// behind it (some families keep a warning there and leave the status code 0), and the report.
// A row names how many of the codes tell its states apart.
struct TSeen {
  std::vector<LONG> vecCodes;
  TTold told;
};

TSeen Seen(CSpoolerStandIn& spooler, HANDLE hPort, size_t nCodes) {
  const TPrinterStatus status = StatusBlock(spooler, hPort);
  std::vector<LONG> vecCodes{status.nStatusCode};
  vecCodes.insert(vecCodes.end(), std::begin(status.anNativeCodes), std::end(status.anNativeCodes));
  vecCodes.resize(std::min(vecCodes.size(), nCodes));
  return {vecCodes, Told(spooler, hPort)};
}

constexpr size_t ALL_CODES = 1 + PRINTER_STATUS_NATIVE_CODES;

// The job's pieces: each one makes the job's checks ask the printer (the settings record names
// check type 2: the job's records and markers ask).
std::vector<std::string> CheckedJob(const std::string& strLabel) {
  TSettings settings;
  settings.bTrackingVersion = 2;
  settings.wCheckType = 2;
  return {SettingsRecord(settings), JobInformationRecord(1, 2, 0), strLabel + StatusRequestMarker(), strLabel};
}

template <class TPrinter>
struct TState {
  const char* pszName;
  std::function<void(TPrinter&)> set;
};

// Every record and marker asks "GetStatus;": the laser's states read "ok" with their operation.
struct Ultimate {
  using TPrinter = CUltimatePrinter;
  static constexpr DWORD LANGUAGE = 74;
  static constexpr size_t STATE_CODES = ALL_CODES;
  static std::vector<std::string> Job() { return CheckedJob("Mark();\r\n"); }
  static std::vector<TState<TPrinter>> States() {
    auto Laser = [](const char* pszState) { return [=](TPrinter& printer) { printer.SetStatus("0000", pszState); }; };
    return {{"ready", Laser("LaserStatusReady")},
            {"marking", Laser("LaserStatusMarking")},
            {"waiting for its trigger", Laser("LaserStatusWaitForTrigger")},
            {"standby", Laser("LaserStatusStandby")},
            {"an error", [](TPrinter& printer) { printer.SetStatus("9C41", "Unknown command"); }}};
  }
};

// The settings record runs the job-time poll, one state a call: the status flags, their
// acknowledgement, and for a fault or a warning the list of them and its acknowledgement. Until the
// list comes, a fault or a warning reads as one of an unknown item.
struct Clarity {
  using TPrinter = CClarityPrinter;
  static constexpr DWORD LANGUAGE = 41;
  // The status word: the job-time poll leaves the words of the lists it does not read as they were.
  static constexpr size_t STATE_CODES = 1;
  static std::vector<std::string> Job() { return CheckedJob("LABEL"); }
  static std::vector<TState<TPrinter>> States() {
    auto Flags = [](unsigned long dwFlags, const char* pszFaults) {
      return [=](TPrinter& printer) {
        printer.SetFlags(dwFlags);
        printer.SetFaultsXml(pszFaults);
      };
    };
    const char* const NONE = "<Errors><Faults/><Warnings/></Errors>";
    return {{"running", Flags(2, NONE)},
            {"a warning", Flags(2 | 8, "<Errors><Faults/><Warnings><W Name=\"LowInk\">Ink low</W></Warnings></Errors>")},
            {"stopped", Flags(0, NONE)},
            {"a fault", Flags(2 | 4, "<Errors><Faults><F Name=\"PHD1NoPrintHead\">Printhead absent</F></Faults>"
                                     "<Warnings/></Errors>")}};
  }
  static bool ItemUnknownYet(const std::wstring& strItem) {
    return strItem == L"UnknownError" || strItem == L"UnknownWarning";
  }
};

// A battery printer: the job-time chain asks the host status, then the battery (~HB).
struct Zebra {
  using TPrinter = CZebraPrinter;
  static constexpr DWORD LANGUAGE = 47;
  static constexpr size_t STATE_CODES = ALL_CODES;
  static std::vector<std::string> Job() { return CheckedJob("^XA^FDone^FS^XZ"); }
  static std::vector<TState<TPrinter>> States() {
    auto Flags = [](DWORD dwErrors, DWORD dwWarnings) {
      return [=](TPrinter& printer) {
        printer.SetErrors(dwErrors);
        printer.SetWarnings(dwWarnings);
        printer.SetHostStatusField(CZebraPrinter::HS_PAPER_OUT, dwErrors & 1);
        printer.SetBatteryVoltage("8.1");
      };
    };
    return {{"ready", Flags(0, 0)}, {"paper out", Flags(1, 0)}, {"paper low", Flags(0, 0x008)}};
  }
};

// The family's own ready code, 'A', stays "ok" on a held port.
struct Sato {
  using TPrinter = CSatoPrinter;
  static constexpr DWORD LANGUAGE = 1;
  static constexpr size_t STATE_CODES = ALL_CODES;
  static std::vector<std::string> Job() {
    const std::string STX = "\x02", ETX = "\x03", ESC = "\x1b";
    return CheckedJob(STX + ESC + "A" + ESC + "XMSATO" + ESC + "Q1" + ESC + "Z" + ETX);
  }
  static std::vector<TState<TPrinter>> States() {
    return {{"ready", [](TPrinter& printer) { printer.SetStatus4('A'); }},
            {"ribbon or paper near end", [](TPrinter& printer) { printer.SetStatus4('B'); }}};
  }
};

template <class TRow>
class HeldPortReport : public CPrintJobFixture<typename TRow::TPrinter> {
protected:
  HeldPortReport() { this->strPrinter = L"Held Port Report Printer"; }
  void SetUp() override {
    CPrintJobFixture<typename TRow::TPrinter>::SetUp();
    this->UseLanguage(TRow::LANGUAGE);
  }
  TSeen Seen() { return ::Seen(this->spooler, this->hPort, TRow::STATE_CODES); }
};

using Rows = ::testing::Types<Ultimate, Clarity, Zebra, Sato>;
TYPED_TEST_SUITE(HeldPortReport, Rows);

TYPED_TEST(HeldPortReport, TellsTheStateTheJobsChecksReadAsAFreePortTellsIt) {
  const auto vecStates = TypeParam::States();
  for (size_t i = 0; i < vecStates.size(); ++i) {
    const auto& state = vecStates[i];
    const auto& before = vecStates[(i + 1) % vecStates.size()];
    SCOPED_TRACE(state.pszName);
    this->UseNetworkPort();  // a port of its own for each state
    state.set(this->printer);
    const TSeen onFree = this->Seen();
    before.set(this->printer);
    const TSeen last = this->Seen();  // what the last free-port query read
    ASSERT_NE(onFree.vecCodes, last.vecCodes) << before.pszName;
    state.set(this->printer);

    ASSERT_TRUE(this->StartJob());
    std::vector<TSeen> vecSeen;
    std::string strRest;
    for (const std::string& strPiece : TypeParam::Job()) {
      strRest += strPiece;
      // Each offer that takes nothing (a check whose answer is awaited, or a state that holds the
      // job) ends a write: the status is read after every one. A held job takes no more pieces.
      for (int nOffer = 0; !strRest.empty() && nOffer < 4; ++nOffer) {
        strRest = strRest.substr(this->spooler.Write(this->hPort, strRest, 65536, 1).cbTaken);
        vecSeen.push_back(this->Seen());
      }
      if (!strRest.empty()) break;
    }
    for (size_t nStep = 0; nStep < vecSeen.size(); ++nStep) {
      const TSeen& seen = vecSeen[nStep];
      SCOPED_TRACE(nStep);
      if (seen.vecCodes == last.vecCodes) {
        EXPECT_EQ(last.told, seen.told);
      } else {
        EXPECT_EQ(onFree.vecCodes, seen.vecCodes);
        EXPECT_EQ(onFree.told.strOverall, seen.told.strOverall);
        if constexpr (requires { TypeParam::ItemUnknownYet(seen.told.strItem); }) {
          if (TypeParam::ItemUnknownYet(seen.told.strItem)) continue;
        }
        EXPECT_EQ(onFree.told.strItem, seen.told.strItem);
      }
    }
    ASSERT_FALSE(vecSeen.empty());
    EXPECT_EQ(onFree.vecCodes, vecSeen.back().vecCodes) << "the job's checks read the state";
    EXPECT_EQ(onFree.told, vecSeen.back().told);
    EXPECT_TRUE(this->spooler.EndDoc(this->hPort));
  }
}

// The printer hands over its device status record at the job's status marker: a record of an
// error, or of the printer waiting for its operator, reads as an error of the record's status on
// the held port, as the printer's status query would tell it; a message, or a record of a kind the
// family passes on, tells no new state: the report stays what it was.
class ReaJetHeldPortReport : public CPrintJobFixture<CReaJetPrinter> {
protected:
  ReaJetHeldPortReport() { strPrinter = L"Held Port Report Printer"; }
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(83);
  }
};

TEST_F(ReaJetHeldPortReport, ARecordOfTheJobsMarkerReadsAsItsKindSays) {
  const struct {
    DWORD dwDomain, dwCode, dwKind;
    TTold told;  // nothing: the report before the record
  } rows[] = {
      {300, 15, 2, {L"error", L"REAJET_InkEmpty"}},
      {102, 18, 1, {L"error", L"REAJET_PrintheadNotReady"}},
      {900, 55, 2, {L"error", L"SyntaxError"}},  // no row of the table names it: the printer's message
      {0, 0, 3, {}},
      {102, 18, 4, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dwKind);
    UseNetworkPort();
    const TTold before = Told(spooler, hPort);
    printer.QueueDeviceStatus(row.dwDomain, row.dwCode, row.dwKind, "Line1", "");
    // A waiting printer is told to try again, and its marker, offered again, reads a message.
    if (row.dwKind == 1) printer.QueueDeviceStatus(0, 0, 3, "Line1", "");
    ASSERT_TRUE(StartJob());
    const std::string strJob = "AB" + DroppedMarker("") + "CD";
    const CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strJob, 65536, 1);
    EXPECT_EQ(static_cast<LONG>(row.dwKind), Block().nStatusCode);
    EXPECT_EQ(row.told.strOverall.empty() ? before : row.told, Told(spooler, hPort));
    EXPECT_TRUE(spooler.Write(hPort, strJob.substr(first.cbTaken)).bResult);
    spooler.EndDoc(hPort);
  }
}

}  // namespace
