// A held port's JSON report tells the status a job's checks stored in the family's own meaning,
// through the real DLL: the printer's state changes during the job, away from the state the last
// free-port query read, and at every step of the job's checks, with the job holding the port,
// "QVMGetJSON" tells the state "QVMGetStatus" reads as a free port's report of the same state does:
// the same overall status and, for an error or a warning, the same item.

#include "ClarityPrinter.h"
#include "DriverRecords.h"
#include "EpsonPrinter.h"
#include "FamilyTestHelpers.h"
#include "LinxPrinter.h"
#include "PrintJobFixture.h"
#include "ReaJetPrinter.h"
#include "SatoPrinter.h"
#include "UltimatePrinter.h"
#include "ZebraPrinter.h"

#include <algorithm>
#include <cstdio>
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

// A report of the response type built for this very call (no cached one answers it); whether it is
// one.
bool FreshReport(CSpoolerStandIn& spooler, HANDLE hPort, JsonDocument& report,
                 const std::wstring& strResponseType = L"status") {
  report = ParseReport(ReportText(
      spooler, hPort, L"{\"version\":1,\"responseType\":\"" + strResponseType + L"\",\"clearCacheTimeout\":0}"));
  return !report.HasParseError() && report.IsObject() && report.HasMember(L"overallStatus");
}

TTold Told(CSpoolerStandIn& spooler, HANDLE hPort) {
  JsonDocument report;
  if (!FreshReport(spooler, hPort, report)) return {L"(no report)", L""};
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

// Offers the job's pieces, each as long as it is taken, at most four times, and calls afterOffer
// after every offer: an offer that takes nothing (a check whose answer is awaited, or a state that
// holds the job) ends a write. A held job takes no more pieces.
template <class FAfterOffer>
void OfferPieces(CSpoolerStandIn& spooler, HANDLE hPort, const std::vector<std::string>& vecPieces,
                 FAfterOffer afterOffer) {
  std::string strRest;
  for (const std::string& strPiece : vecPieces) {
    strRest += strPiece;
    for (int nOffer = 0; !strRest.empty() && nOffer < 4; ++nOffer) {
      strRest = strRest.substr(spooler.Write(hPort, strRest, 65536, 1).cbTaken);
      afterOffer();
    }
    if (!strRest.empty()) return;
  }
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
    OfferPieces(this->spooler, this->hPort, TypeParam::Job(), [&] { vecSeen.push_back(this->Seen()); });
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

// A polled family's job-time chain asks one state a check, beside jobs back to back on the handler
// the status application asks: what only a later step of the chain reads (an Epson's panel, a Linx
// coder's extra status) stays told between the chain's steps, and the next chain's first step,
// which reads nothing of it, never turns it into "ok"; what the first step reads shows right after
// that step; a recovery shows by the end of the first whole chain that starts after it.
//
// What the status application is told: the block's status code, the report's overall status and the
// first entry of that kind.
struct TTellsState {
  LONG nCode;
  std::wstring strOverall, strItem;
  bool operator==(const TTellsState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTellsState& state) {
  return out << state.nCode << " " << std::string(state.strOverall.begin(), state.strOverall.end()) << "/"
             << std::string(state.strItem.begin(), state.strItem.end());
}

TTellsState TellsState(CSpoolerStandIn& spooler, HANDLE hPort, const std::wstring& strResponseType = L"status") {
  const LONG nCode = StatusBlock(spooler, hPort).nStatusCode;
  JsonDocument report;
  if (!FreshReport(spooler, hPort, report, strResponseType)) return {nCode, L"(no report)", L""};
  TTellsState state{nCode, report[L"overallStatus"].GetString(), L""};
  if (report.HasMember(L"deviceStatus"))
    for (const auto& entry : report[L"deviceStatus"].GetArray())
      if (MemberText(entry, L"item").starts_with(state.strOverall)) {
        state.strItem = MemberText(entry, L"internalId");
        break;
      }
  return state;
}

// The job's quick chain asks the error, then the panel.
struct EpsonPanel {
  using TPrinter = CEpsonPrinter;
  static constexpr DWORD LANGUAGE = 32;
  static constexpr size_t WHOLE_CHAIN = 2;
  static void Set(TPrinter& printer, bool bLaterStep, bool bFirstStep) {
    printer.SetPanel(bLaterStep ? "UN" : "NW");
    printer.SetError(bFirstStep ? "IE" : "NE");
  }
  static size_t Asked(const TPrinter& printer) { return printer.Queries().size(); }
};

// The job's chain asks the status, and the extra status when the status's mask says there is more.
struct LinxExtraStatus {
  using TPrinter = CLinxPrinter;
  static constexpr DWORD LANGUAGE = 50;
  static constexpr size_t WHOLE_CHAIN = 1;  // once the mask says no more
  static void Set(TPrinter& printer, bool bLaterStep, bool bFirstStep) {
    CLinxPrinter::TStatus status;
    status.dwMask = bLaterStep ? 0x80000000 : 0;
    status.dwExtra = bLaterStep ? 1 : 0;
    status.byPStatus = bFirstStep ? 7 : 0;  // out of ink
    printer.SetStatus(status);
  }
  static size_t Asked(const TPrinter& printer) {
    const std::string strCommands = printer.CommandBytes();
    return std::count_if(strCommands.begin(), strCommands.end(), [](char ch) {
      const BYTE byCommand = static_cast<BYTE>(ch);
      return byCommand == CLinxPrinter::COMMAND_STATUS || byCommand == CLinxPrinter::COMMAND_EXTRA_STATUS;
    });
  }
};

template <class TRow>
class JobTimeChain : public CPrintJobFixture<typename TRow::TPrinter> {
protected:
  JobTimeChain() { this->strPrinter = L"Job Time Chain Printer"; }
  void SetUp() override {
    CPrintJobFixture<typename TRow::TPrinter>::SetUp();
    this->UseLanguage(TRow::LANGUAGE);
  }
  TTellsState Tells() { return TellsState(this->spooler, this->hPort); }
  // What the status application was told after each of the job's offers, and how many status
  // queries the printer had answered by then.
  struct TAfterOffer {
    TTellsState state;
    size_t nAsked;
  };
  std::vector<TAfterOffer> Job() {
    std::vector<TAfterOffer> vecTold;
    EXPECT_TRUE(this->StartJob());
    OfferPieces(this->spooler, this->hPort, CheckedJob("LABEL"),
                [&] { vecTold.push_back({Tells(), TRow::Asked(this->printer)}); });
    this->spooler.EndDoc(this->hPort);
    return vecTold;
  }
};

using ChainRows = ::testing::Types<EpsonPanel, LinxExtraStatus>;
TYPED_TEST_SUITE(JobTimeChain, ChainRows);

TYPED_TEST(JobTimeChain, TellsThePrintersLastKnownStateBetweenTheChainsSteps) {
  // What a free port's query reads of each state; "ok" is read last, so it is the stored status.
  TypeParam::Set(this->printer, false, true);
  const TTellsState firstStep = this->Tells();
  TypeParam::Set(this->printer, true, false);
  const TTellsState laterStep = this->Tells();
  TypeParam::Set(this->printer, false, false);
  const TTellsState ok = this->Tells();
  ASSERT_EQ(L"ok", ok.strOverall);
  ASSERT_NE(L"ok", laterStep.strOverall);
  ASSERT_EQ(L"error", firstStep.strOverall);

  TypeParam::Set(this->printer, true, false);
  const size_t nAskedAtState = TypeParam::Asked(this->printer);
  size_t nReadings = 0, nSinceRead = 0, nToldState = 0, nAskedWhenRead = 0;
  for (int nJob = 0; nJob < 3; ++nJob) {
    for (const auto& told : this->Job()) {
      SCOPED_TRACE(testing::Message() << "job " << nJob << ", " << told.nAsked << " asked");
      if (nSinceRead == 0 && told.state == laterStep) nAskedWhenRead = told.nAsked - nAskedAtState;
      if (nSinceRead > 0 || told.state == laterStep) ++nSinceRead;
      if (told.state == laterStep) ++nToldState;
      EXPECT_EQ(nSinceRead > 0 ? laterStep : ok, told.state);
      ++nReadings;
    }
  }
  EXPECT_GT(nSinceRead, 0u) << "a chain read the state";

  // The printer recovers between two jobs: the next job's first chain reads it whole.
  TypeParam::Set(this->printer, false, false);
  const size_t nAskedBefore = TypeParam::Asked(this->printer);
  size_t nAskedWhenRecovered = 0;
  bool bRecovered = false;
  for (int nJob = 0; nJob < 2; ++nJob) {
    for (const auto& told : this->Job()) {
      SCOPED_TRACE(testing::Message() << "recovered, job " << nJob << ", " << told.nAsked << " asked");
      if (!bRecovered && told.state == ok) nAskedWhenRecovered = told.nAsked - nAskedBefore;
      bRecovered = bRecovered || told.state == ok || told.nAsked >= nAskedBefore + TypeParam::WHOLE_CHAIN;
      EXPECT_EQ(bRecovered ? ok : laterStep, told.state);
    }
  }
  std::printf("beside 3 jobs, %zu readings; the first that told the state came after query %zu, and %zu of the %zu "
              "from it on told it; after the recovery, \"ok\" from query %zu on\n",
              nReadings, nAskedWhenRead, nToldState, nSinceRead, nAskedWhenRecovered);

  // An error the chain's first step reads shows right after that step.
  TypeParam::Set(this->printer, false, true);
  const size_t nAskedAtError = TypeParam::Asked(this->printer);
  const auto vecTold = this->Job();
  const auto firstAsked = std::find_if(vecTold.begin(), vecTold.end(),
                                       [&](const auto& told) { return told.nAsked > nAskedAtError; });
  ASSERT_NE(vecTold.end(), firstAsked);
  EXPECT_EQ(firstStep.strOverall, firstAsked->state.strOverall);
  EXPECT_EQ(firstStep.strItem, firstAsked->state.strItem);
}

// The status flags name a fault or a warning and the list of them comes back empty: both ports
// read an error or a warning of an unknown item beside the flags' 999 or 998, never "ok". The held
// port's job-time poll, one state a call at the settings record, reads the flags and the list.
class ClarityFlagsWithoutTheirList : public CPrintJobFixture<CClarityPrinter> {
protected:
  ClarityFlagsWithoutTheirList() { strPrinter = L"Held Port Report Printer"; }
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(41);
    printer.SetFaultsXml("<Errors><Faults/><Warnings/></Errors>");
  }
};

TEST_F(ClarityFlagsWithoutTheirList, ReadAsAnUnknownItemOfTheirKindOnAFreePortAndAHeldOne) {
  const struct {
    DWORD dwFlags;
    TTellsState tells;
  } rows[] = {
      {2 | 4, {999, L"error", L"UnknownError"}},
      {2 | 8, {998, L"warning", L"UnknownWarning"}},
      {4, {999, L"error", L"UnknownError"}},  // a fault that stopped the printer
  };
  const std::wstring astrResponseTypes[] = {L"status", L"status3"};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dwFlags);
    printer.SetFlags(row.dwFlags);
    for (const std::wstring& strResponseType : astrResponseTypes)
      EXPECT_EQ(row.tells, TellsState(spooler, hPort, strResponseType)) << "free port";

    printer.SetFlags(2);  // running, nothing wrong: the status the job starts from
    ASSERT_EQ(L"ok", TellsState(spooler, hPort).strOverall);
    printer.SetFlags(row.dwFlags);
    const int nListsBefore = printer.Commands(4097);
    ASSERT_TRUE(StartJob());
    TSettings settings;
    settings.bTrackingVersion = 2;
    spooler.Write(hPort, SettingsRecord(settings) + "LABEL", 65536, 8);
    EXPECT_EQ(nListsBefore + 1, printer.Commands(4097)) << "the job's poll read the list";
    for (const std::wstring& strResponseType : astrResponseTypes)
      EXPECT_EQ(row.tells, TellsState(spooler, hPort, strResponseType)) << "held port";
    spooler.EndDoc(hPort);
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

// A record that says the printer goes on, after one of it stopping (waiting for its operator, or an
// error), ends the stop's error, in the same job or in the next: the report tells again what it told
// before the printer stopped, and "QVMGetStatus" reads the record's kind.
TEST_F(ReaJetHeldPortReport, ARecordOfThePrinterGoingOnEndsTheStopsError) {
  const struct {
    DWORD dwDomain, dwCode, dwKind;
    bool bNextJob;  // the printer goes on in the next job
    DWORD dwGoingOn;
  } rows[] = {
      {102, 18, 1, false, 3},  // told to try again, its marker offered again reads a message
      {300, 15, 2, true, 3},
      {300, 15, 2, true, 0},
  };
  const std::string strJob = "AB" + DroppedMarker("") + "CD";
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dwKind << " then " << row.dwGoingOn);
    UseNetworkPort();
    const TTold before = Told(spooler, hPort);
    ASSERT_EQ(L"ok", before.strOverall);
    printer.QueueDeviceStatus(row.dwDomain, row.dwCode, row.dwKind, "Line1", "");
    printer.QueueDeviceStatus(0, 0, row.dwGoingOn, "Line1", "");
    ASSERT_TRUE(StartJob());
    const CSpoolerStandIn::TWriteOutcome first = spooler.Write(hPort, strJob, 65536, 1);
    EXPECT_EQ(L"error", Told(spooler, hPort).strOverall);
    if (row.bNextJob) {
      EXPECT_TRUE(spooler.Write(hPort, strJob.substr(first.cbTaken)).bResult);
      spooler.EndDoc(hPort);
      ASSERT_TRUE(StartJob());
      EXPECT_TRUE(spooler.Write(hPort, strJob).bResult);
    } else {
      EXPECT_TRUE(spooler.Write(hPort, strJob.substr(first.cbTaken)).bResult);
    }
    EXPECT_EQ(static_cast<LONG>(row.dwGoingOn), Block().nStatusCode);
    EXPECT_EQ(before, Told(spooler, hPort));
    spooler.EndDoc(hPort);
  }
}

}  // namespace
