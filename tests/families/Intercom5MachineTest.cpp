// The Intercom5 status machine: which queries a printer of each language is asked, what their
// records add to the result, and how the result becomes the status block.

#include "framed/intercom5/CIntercom5CommandSenders.h"

#include "Exception.h"
#include "TPortHandlerClassMachine.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace std::string_literals;

// Builds the big-endian byte strings the replies are made of: U16 puts the high byte first and U32
// the high word first, so U32(0x01020304) gives the bytes 01 02 03 04.
std::string U8(BYTE by) { return std::string(1, static_cast<char>(by)); }
std::string U16(WORD w) { return U8(w >> 8) + U8(w & 0xFF); }
std::string U32(DWORD dw) { return U16(dw >> 16) + U16(dw & 0xFFFF); }
// A float goes out as its IEEE 754 bit pattern, big-endian, through the same U32 path.
std::string F32(float f) { return U32(std::bit_cast<DWORD>(f)); }
// A text is a 32-bit length followed by its bytes, e.g. Text("MEK") is 00 00 00 03 'M' 'E' 'K';
// Text("") is four zero bytes.
std::string Text(const std::string& str) { return U32(static_cast<DWORD>(str.size())) + str; }

// Query ids by the names the tables below use; a query without printhead byte asks printhead -1.
constexpr WORD NOP = IC5::ID_NUMBER_OF_PRINTHEADS, GA = IC5::ID_GROUP_ALERTS, AA = IC5::ID_ACTIVE_ALERTS,
               INK = IC5::ID_INK_INFORMATION, BULK = IC5::ID_BULK_INK_INFORMATION, RI = IC5::ID_REMAINING_INK,
               RM = IC5::ID_REMAINING_MAKEUP, FW = IC5::ID_FIRMWARE, LM = IC5::ID_LABEL_MONITOR,
               OEE = IC5::ID_OEE_STATS, PCP = IC5::ID_PRINT_COUNT_PER_10MLS, LMAX = IC5::ID_LABEL_MONITOR_AX,
               INAME = IC5::ID_INK_NAME, MNAME = IC5::ID_MAKEUP_NAME, RIT = IC5::ID_REMAINING_INK_TIME,
               RMT = IC5::ID_REMAINING_MAKEUP_TIME, PGS = IC5::ID_PRINT_GROUP_STATUS;
// Recorded as the printhead of a query whose message ends after the id, so the tables can tell "no
// printhead" from printhead 0.
constexpr int NONE = -1;
using TAsked = std::vector<std::pair<WORD, int>>;

// Only the sixth to eighth fields carry values: throughput, full throughput and total count. With
// Oee(120, 150, 5) the report shows throughput 120 and efficiency 80, that is 120 / 150; a full
// throughput of 0 leaves efficiency absent.
std::string Oee(DWORD dwThroughput, DWORD dwFullThroughput, DWORD dwTotal) {
  return U32(0) + U32(0) + Text("") + Text("") + U32(0) + U32(dwThroughput) + U32(dwFullThroughput) + U32(dwTotal) +
         U32(0) + U32(0) + U32(0) + U32(0);
}
// The leading result byte decides whether the record counts: a result of 0 adds no consumable
// values at all, even with a capacity and volume given.
std::string InkRecord(BYTE byResult, float fCapacity, float fRemaining, const std::string& strId) {
  return U8(byResult) + F32(fCapacity) + F32(fRemaining) + Text(strId);
}
std::string BulkInkRecord(const std::string& strId, DWORD dwCapacity, DWORD dwRemaining) {
  // After the two texts come capacity and remaining volume as 32-bit numbers, a serial text, then
  // a 16-bit year and byte month and day that the report joins into the expiry date.
  return Text("bulk") + Text(strId) + U32(dwCapacity) + U32(dwRemaining) + Text("SN-" + strId) + U16(2025) + U8(3) +
         U8(7);
}
std::string AlertGroups(std::initializer_list<WORD> codes) {
  std::string strRecord = U32(static_cast<DWORD>(codes.size()));
  // Each alert entry is a 16-bit code, 28 zero bytes and an empty text; the count in front must
  // match or the reply never completes.
  for (WORD wCode : codes) strRecord += U16(wCode) + std::string(28, '\0') + Text("");
  return strRecord;
}
// The length prefix is only 16 bits here, unlike Text, so an XML of 65536 bytes or more would get
// a wrapped length.
std::string Firmware(const std::string& strXml) { return U16(static_cast<WORD>(strXml.size())) + strXml; }

// Sets the timeout to the largest DWORD and the packet delay to zero; Machine() opens the machine
// so tests can read its context after a poll.
class TIntercom5TestHandler : public TPortHandlerClassMachine<CIntercom5Machine> {
public:
  using TPortHandlerClassMachine::TPortHandlerClassMachine;
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  CIntercom5Machine& Machine() { return m_Machine; }
};

// The context holds pointers to this object's own members, so a TPoll must stay where it was
// built; that is why Poll hands it out through unique_ptr and never by value.
struct TPoll {
  TStatusRequest request;
  TPrinterStatus status{};
  TStatusResult result;
  DWORD dwStatusWord = 0, dwCallResult = 0, dwCheckResult = 0;
  TStatusQueryContext context{0, &dwStatusWord, &status, &dwCallResult, &dwCheckResult, &result};
  TAsked vecAsked;

  // A consumable's parameter as the report shows it; "-" when absent.
  std::wstring Value(EConsumableID eConsumable, EParameterID eParameter) const {
    // Returns the first parameter of the consumable with the wanted id, formatted by ToString, so
    // the tests compare the text a report would show.
    for (const TConsumableParameter& parameter : result.GetConsumableValues(eConsumable))
      if (parameter.m_eParameter == eParameter) return parameter.m_value.ToString();
    return L"-";
  }
  std::wstring Value(EParameterID eParameter) const {
    const TDeviceParameter parameter = result.GetValue(eParameter);
    // GetValue answers even for a parameter never set; a returned id that differs from the asked
    // one is what marks it absent.
    return parameter.m_eParameter == eParameter ? parameter.m_value.ToString() : L"-";
  }
};

// An Intercom5 printer on a fake port. It answers every query it has a record for, by query id and
// printhead, and notes what it was asked; a query without a record gets no answer.
struct TIntercom5Printer {
  TTestHandler<TIntercom5TestHandler> test;
  DWORD dwBiDirType;
  // Reply bodies by query id; each is a function of the printhead so one id can answer each
  // printhead differently.
  std::map<WORD, std::function<std::string(int)>> mapRecords;
  TAsked vecAsked;
  // How many bytes of the fake port's written buffer have already been answered; everything past
  // it is the next query.
  size_t nAnswered = 0;

  // The count reply is a single byte, so byPrintheads values from 128 up reach the machine as
  // negative counts.
  explicit TIntercom5Printer(DWORD dwType, BYTE byPrintheads = 1) : test(dwType), dwBiDirType(dwType) {
    // Records that add nothing: invalid results, empty lists and texts, zero counters.
    Answer(NOP, U8(byPrintheads));
    Answer(GA, U32(0));
    Answer(AA, U8(0));
    Answer(INK, InkRecord(0, 0, 0, ""));
    Answer(BULK, U8(0) + U32(0));
    Answer(RI, U8(0) + U8(0));
    Answer(RM, U8(0) + U8(0));
    Answer(FW, U16(0));
    Answer(LM, Text("") + Text(""));
    Answer(OEE, Oee(0, 0, 0));
    Answer(PCP, U8(0) + U32(0));
    Answer(LMAX, Text("") + Text("") + Text("") + Text(""));
    Answer(INAME, Text(""));
    Answer(MNAME, Text(""));
    Answer(RIT, U32(0));
    Answer(RMT, U32(0));
    Answer(PGS, U16(0));
    // The reader pauses while it waits for a reply: the printer answers then.
    test.pSystem->m_onSleep = [this] { AnswerQuery(); };
  }
  ~TIntercom5Printer() { test.pSystem->m_onSleep = nullptr; }
  void Answer(WORD wId, const std::string& strRecord) {
    // The record is captured by value and the printhead is ignored, so every printhead gets the
    // same bytes.
    mapRecords[wId] = [strRecord](int) { return strRecord; };
  }
  void Answer(WORD wId, std::function<std::string(int)> record) { mapRecords[wId] = std::move(record); }

  // Treats all bytes written since the last answer as one query: header 04 01, the id in bytes two
  // and three, and an optional printhead byte. A found record is queued as 05 01, the id and the
  // body; an unknown id queues nothing, which is how a silent printer is simulated.
  void AnswerQuery() {
    const std::string& strWritten = test.pSystem->m_strWritten;
    // A sleep without a new query returns here, so one query is never answered twice.
    if (strWritten.size() <= nAnswered) return;
    const std::string strQuery = strWritten.substr(nAnswered);
    nAnswered = strWritten.size();
    // ASSERT in a void function only returns from it; the poll then goes on with no reply queued.
    ASSERT_GE(strQuery.size(), 4u);
    ASSERT_EQ("\x04\x01"s, strQuery.substr(0, 2));
    const WORD wId = static_cast<WORD>((BYTE(strQuery[2]) << 8) | BYTE(strQuery[3]));
    const int nPrinthead = strQuery.size() > 4 ? BYTE(strQuery[4]) : NONE;
    vecAsked.emplace_back(wId, nPrinthead);
    const auto found = mapRecords.find(wId);
    if (found != mapRecords.end())
      test.pSystem->m_dqReads.push_back({"\x05\x01"s + U16(wId) + found->second(nPrinthead)});
  }

  // Clears the written buffer, the answered mark and the asked log first, so each poll sees only
  // its own queries; the asked log is copied into the result because the next poll clears it.
  std::unique_ptr<TPoll> Poll(const wchar_t* pszType = L"status3", BYTE bQuick = 0) {
    auto pPoll = std::make_unique<TPoll>();
    test.pSystem->m_strWritten.clear();
    nAnswered = 0;
    vecAsked.clear();
    pPoll->request.m_dwBiDirType = dwBiDirType;
    pPoll->request.m_strResponseType = pszType;
    pPoll->request.m_bQuick = bQuick;
    test.pHandler->GetStatusFromPrinter(pPoll->request, pPoll->context, 5);
    pPoll->vecAsked = vecAsked;
    return pPoll;
  }
};

// Language 70 asks the printhead count and then ink per printhead, 75 asks active alerts and the
// ink and makeup queries without printhead, 76 starts with bulk ink. Only the exact,
// case-sensitive "status3" extends the chain, and a quick request asks only the alert query.
TEST(Intercom5Machine, ChainsByLanguageAndRequest) {
  const struct {
    DWORD dwBiDirType;
    const wchar_t* pszType;
    BYTE bQuick;
    BYTE byPrintheads;
    TAsked vecAsked;
  } cases[] = {
      {70, L"", 0, 2, {{NOP, NONE}, {INK, 1}, {INK, 2}, {GA, NONE}}},
      {70, L"status3", 0, 2,
       {{NOP, NONE}, {INK, 1}, {INK, 2}, {GA, NONE}, {PGS, 1}, {PGS, 2}, {FW, NONE}, {LM, 1}, {OEE, 1}, {PCP, 1},
        {PCP, 2}}},
      // The fourth printhead's state asks every further printhead.
      {70, L"", 0, 6, {{NOP, NONE}, {INK, 1}, {INK, 2}, {INK, 3}, {INK, 4}, {INK, 5}, {INK, 6}, {GA, NONE}}},
      {70, L"", 0, 0, {{NOP, NONE}, {INK, 1}, {GA, NONE}}},
      {70, L"", 0, 200, {{NOP, NONE}, {INK, 1}, {GA, NONE}}},  // counts from 128 are taken as negative
      {70, L"Status3", 0, 1, {{NOP, NONE}, {INK, 1}, {GA, NONE}}},
      {70, L"status3", 1, 2, {{GA, NONE}}},
      {75, L"", 0, 2, {{AA, NONE}, {RI, NONE}, {RM, NONE}}},
      {75, L"status3", 0, 2,
       {{AA, NONE}, {RI, NONE}, {RM, NONE}, {FW, NONE}, {LMAX, 0}, {OEE, 0}, {INAME, NONE}, {MNAME, NONE}, {RIT, NONE},
        {RMT, NONE}}},
      {75, L"status3", 1, 2, {{AA, NONE}}},
      {76, L"", 0, 3, {{BULK, NONE}, {GA, NONE}}},
      {76, L"status3", 0, 3,
       {{BULK, NONE}, {GA, NONE}, {NOP, NONE}, {PGS, 1}, {PGS, 2}, {PGS, 3}, {FW, NONE}, {LM, 1}, {OEE, 1}}},
      {76, L"status3", 1, 3, {{GA, NONE}}},
  };
  for (const auto& c : cases) {
    // A new printer per case, so no record or written byte carries over between cases.
    TIntercom5Printer printer(c.dwBiDirType, c.byPrintheads);
    auto pPoll = printer.Poll(c.pszType, c.bQuick);
    const std::string strCase = std::to_string(c.dwBiDirType) + " " + std::to_string(c.byPrintheads) + " quick " +
                                std::to_string(c.bQuick);
    EXPECT_EQ(c.vecAsked, pPoll->vecAsked) << strCase;
    // The default records add no alert, so the state is printing for a quick request and online
    // otherwise.
    EXPECT_EQ(c.bQuick ? OPERATION_PRINTING : OPERATION_ONLINE, pPoll->result.m_eOperationState) << strCase;
  }
}

TEST(Intercom5Machine, PrintheadCartridgesAndConsumption) {
  // The fixed PCP record below answers both printheads, so both get the same consumption.
  TIntercom5Printer printer(70, 2);
  printer.Answer(INK, [](int nPrinthead) {
    return nPrinthead == 1 ? InkRecord(1, 500.0f, 123.4f, "INK-A") : InkRecord(1, 0.0f, 50.0f, "INK-\xE9");
  });
  printer.Answer(OEE, Oee(100, 0, 777));
  printer.Answer(PCP, U8(1) + U32(1000));
  auto pPoll = printer.Poll();
  const TPoll& poll = *pPoll;
  // Level is remaining over capacity: 123.4 / 500 is 24.68 percent, shown as 25.
  EXPECT_EQ(L"25", poll.Value(Cartridge1, Level));  // 24.68 rounds up
  EXPECT_EQ(L"123.4", poll.Value(Cartridge1, RemainingVolume));
  EXPECT_EQ(L"INK-A", poll.Value(Cartridge1, Id));
  // 1000 prints per 10 ml is 0.01 ml a print, which is 10,000,000 picolitres.
  EXPECT_EQ(L"10000000", poll.Value(Cartridge1, ConsumptionRate));  // picolitres per print
  // 123.4 ml at 0.01 ml a print is 12340 prints; at the OEE throughput of 100 a minute that is
  // 123.4 minutes, shown as 123.
  EXPECT_EQ(L"123", poll.Value(Cartridge1, RemainingTime));          // minutes at 100 prints a minute
  // Without a capacity there is no level; texts widen byte by byte as signed chars.
  EXPECT_EQ(L"-", poll.Value(Cartridge2, Level));
  EXPECT_EQ(L"INK-\xFFE9", poll.Value(Cartridge2, Id));
  // 50 ml at 0.01 ml a print is 5000 prints, 50 minutes at 100 a minute; the time needs no
  // capacity.
  EXPECT_EQ(L"50", poll.Value(Cartridge2, RemainingTime));
  EXPECT_EQ(L"777", poll.Value(TotalPrintCount));
  EXPECT_EQ(L"100", poll.Value(PrintThroughput));
  EXPECT_EQ(L"-", poll.Value(PrintEfficiency));
  // Printhead 1 and 2 in the last two level slots; the two in front of them unknown.
  const WORD awExpected[] = {0, 0, 0, 0, 29995, 29995, 30025, 29995};
  for (size_t i = 0; i < PRINTER_STATUS_LEVELS; ++i) EXPECT_EQ(awExpected[i], poll.status.awLevels[i]) << i;
  // The status code and first native code come from the conversion, since the default alert reply
  // holds no alert.
  EXPECT_EQ(6000, poll.status.nStatusCode);
  EXPECT_EQ(6000, poll.status.anNativeCodes[0]);

  // Levels beyond the range are clamped; an invalid result adds nothing.
  printer.Answer(INK, [](int nPrinthead) {
    // 40 of a capacity of 10 is 400 percent, clamped to 100; printhead 2's result byte 0 drops its
    // whole record.
    return nPrinthead == 1 ? InkRecord(1, 10.0f, 40.0f, "A") : InkRecord(0, 10.0f, 5.0f, "B");
  });
  auto pClamped = printer.Poll(L"");
  EXPECT_EQ(L"100", pClamped->Value(Cartridge1, Level));
  EXPECT_TRUE(pClamped->result.GetConsumableValues(Cartridge2).empty());
}

TEST(Intercom5Machine, APrintheadTheCountDidNotAnnounceHasNoVolume) {
  // A count of 0 still asks ink, print group and print count for printhead 1, but no remaining
  // time follows from its volume.
  TIntercom5Printer printer(70, 0);
  printer.Answer(INK, InkRecord(1, 100.0f, 30.0f, "A"));
  printer.Answer(OEE, Oee(100, 0, 0));
  printer.Answer(PCP, U8(1) + U32(1000));
  auto pPoll = printer.Poll();
  EXPECT_EQ((TAsked{{NOP, NONE}, {INK, 1}, {GA, NONE}, {PGS, 1}, {FW, NONE}, {LM, 1}, {OEE, 1}, {PCP, 1}}),
            pPoll->vecAsked);
  EXPECT_EQ(L"30", pPoll->Value(Cartridge1, Level));
  EXPECT_EQ(L"10000000", pPoll->Value(Cartridge1, ConsumptionRate));
  EXPECT_EQ(L"-", pPoll->Value(Cartridge1, RemainingTime));
  // With no printhead announced all four printhead slots hold the value used for a slot without a
  // level.
  for (size_t i = 4; i < PRINTER_STATUS_LEVELS; ++i) EXPECT_EQ(29995, pPoll->status.awLevels[i]) << i;
}

TEST(Intercom5Machine, BulkInkPrinter) {
  TIntercom5Printer printer(76, 1);
  // The list holds two records; the second overwrites the first, and 999 of 1000 is 99.9 percent,
  // shown as 99.
  printer.Answer(BULK, U8(0) + U32(2) + BulkInkRecord("OLD", 10, 10) + BulkInkRecord("INK-7", 1000, 999));
  printer.Answer(OEE, Oee(120, 150, 5));
  // Of the label monitor's two texts only the second becomes the current job; its byte C4 widens
  // as a signed char.
  printer.Answer(LM, Text("ignored") + Text("Label \xC4"));
  printer.Answer(FW, Firmware("<root><BuildPackage><firmwareVersions><Version ID='1.Boot'>0.9</Version>"
                              "<Version ID='2.Main Firm'>4.2.1</Version></firmwareVersions></BuildPackage></root>"));
  auto pPoll = printer.Poll();
  const TPoll& poll = *pPoll;
  // The last bulk ink of the list counts; the level drops the remainder.
  EXPECT_EQ(L"INK-7", poll.Value(Ink, Id));
  EXPECT_EQ(L"SN-INK-7", poll.Value(Ink, SerialNumber));
  EXPECT_EQ(L"2025-03-07", poll.Value(Ink, ExpiryDate));
  EXPECT_EQ(L"99", poll.Value(Ink, Level));
  EXPECT_EQ(L"999", poll.Value(Ink, RemainingVolume));
  EXPECT_EQ(30099, poll.status.awLevels[7]);
  EXPECT_EQ(L"120", poll.Value(PrintThroughput));
  EXPECT_EQ(L"80", poll.Value(PrintEfficiency));
  EXPECT_EQ(L"5", poll.Value(TotalPrintCount));
  EXPECT_EQ(L"4.2.1", poll.Value(FirmwareVersion));
  EXPECT_EQ(L"Label \xFFC4", poll.Value(CurrentJob));

  // Volumes whose hundredfold exceeds 32 bits; a list of no bulk ink adds nothing.
  printer.Answer(BULK, U8(0) + U32(1) + BulkInkRecord("BIG", 100000000, 50000000));
  // 50,000,000 times 100 exceeds 32 bits, yet the level still comes out as 50 percent.
  EXPECT_EQ(L"50", printer.Poll(L"")->Value(Ink, Level));
  printer.Answer(BULK, U8(0) + U32(0));
  auto pEmpty = printer.Poll(L"");
  EXPECT_TRUE(pEmpty->result.m_vecConsumableParameters.empty());
  // An empty list leaves no consumable values, and the ink's slot falls back to the no-level
  // value.
  EXPECT_EQ(29995, pEmpty->status.awLevels[7]);
}

TEST(Intercom5Machine, InkJetPrinter) {
  TIntercom5Printer printer(75);
  // A remaining ink of 120 shows as a level of 100, so the byte is clamped like the cartridge
  // levels.
  printer.Answer(RI, U8(120) + U8(0));
  printer.Answer(RM, U8(40) + U8(0));
  printer.Answer(INAME, Text("Black 1"));
  printer.Answer(MNAME, Text("MEK"));
  printer.Answer(RIT, U32(300));
  printer.Answer(RMT, U32(12));
  printer.Answer(LMAX, Text("a") + Text("b") + Text("c") + Text("JOB-4"));
  printer.Answer(OEE, Oee(60, 0, 9));
  printer.Answer(FW, Firmware("<root><BuildPackage><platform><![CDATA[CIJ 7.1]]></platform></BuildPackage></root>"));
  auto pPoll = printer.Poll();
  const TPoll& poll = *pPoll;
  EXPECT_EQ(L"100", poll.Value(Ink, Level));
  EXPECT_EQ(L"40", poll.Value(Solvent, Level));
  EXPECT_EQ(L"Black 1", poll.Value(Ink, Id));
  EXPECT_EQ(L"MEK", poll.Value(Solvent, Id));
  EXPECT_EQ(L"300", poll.Value(Ink, RemainingTime));
  // The remaining times of this language are in hours, unlike the minutes of the printhead
  // cartridges.
  EXPECT_EQ(UNIT_HOURS, poll.result.GetConsumableValues(Ink).back().m_value.m_eUnit);
  EXPECT_EQ(L"12", poll.Value(Solvent, RemainingTime));
  EXPECT_EQ(L"JOB-4", poll.Value(CurrentJob));
  EXPECT_EQ(L"CIJ 7.1", poll.Value(FirmwareVersion));
  EXPECT_EQ(30100, poll.status.awLevels[7]);
  // Ink goes to the last level slot and solvent to the one before it.
  EXPECT_EQ(30040, poll.status.awLevels[6]);
}

TEST(Intercom5Machine, FirmwareDocuments) {
  const struct {
    const char* pszXml;
    const wchar_t* pszVersion;
  } cases[] = {
      {"<root><BuildPackage><firmwareVersions><Version ID='2.Main Firm'>1.0</Version></firmwareVersions>"
       "</BuildPackage></root>",
       L"1.0"},
      {"<root><BuildPackage><firmwareVersions><Version ID='2.Main Firm'/></firmwareVersions></BuildPackage></root>",
       L""},
      {"<root><BuildPackage/></root>", L"-"},
      {"<root><BuildPackage>", L"-"},
      {"", L"-"},
  };
  // The sender is parsed directly, without machine or port; every document, even empty or cut off,
  // ends the sender with SENDER_DONE.
  for (const auto& c : cases) {
    TIntercom5Context context;
    CIntercom5Firmware sender(&context, IC5::ID_FIRMWARE, IC5_REPLY_FIRMWARE, CIntercom5Common::NO_PRINTHEAD);
    TPoll poll;
    TIntercom5StatusResult data;
    EXPECT_EQ(SENDER_DONE, sender.ParseResponse(Firmware(c.pszXml), poll.context, data));
    // An empty main version element yields an empty version, while a missing element or unreadable
    // XML yields none.
    EXPECT_EQ(c.pszVersion, poll.Value(FirmwareVersion)) << c.pszXml;
  }
}

TEST(Intercom5Machine, AlertsBecomeStatusEntries) {
  TIntercom5Printer printer(76);
  // 9999 is dropped; the rest keep their order in the status entries and the native codes, padded
  // with 0.
  printer.Answer(GA, AlertGroups({20, 5010, 9999, 6000}));
  auto pPoll = printer.Poll(L"");
  const std::vector<TStatusEntry>& vecStatus = pPoll->result.m_vecStatus;
  ASSERT_EQ(3u, vecStatus.size());  // 9999 is no alert of the table
  EXPECT_EQ(InkLow, vecStatus[0].m_eID);
  EXPECT_EQ(STATUS_TYPE_WARNING, vecStatus[0].m_eType);
  EXPECT_EQ(L"(Code: 20)", vecStatus[0].m_strHardwareDescription);
  EXPECT_EQ(20u, vecStatus[0].m_nNativeCode);
  EXPECT_EQ(OutOfInk, vecStatus[1].m_eID);
  EXPECT_EQ(Online, vecStatus[2].m_eID);
  // 5010 is the worst entry here, so it becomes the status code and the state goes offline.
  EXPECT_EQ(5010, pPoll->status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{20, 5010, 6000, 0}),
            std::vector<SHORT>(pPoll->status.anNativeCodes, pPoll->status.anNativeCodes + 4));
  EXPECT_EQ(OPERATION_OFFLINE, pPoll->result.m_eOperationState);

  // The ink-jet printers' active alerts; codes of the IC5 range follow the table's order.
  TIntercom5Printer inkJet(75);
  // Each active alert is a 16-bit code followed by 15 zero bytes, behind a one-byte count.
  inkJet.Answer(AA, U8(3) + U16(17) + std::string(15, '\0') + U16(15) + std::string(15, '\0') + U16(12216) +
                        std::string(15, '\0'));
  auto pInkJet = inkJet.Poll(L"");
  ASSERT_EQ(3u, pInkJet->result.m_vecStatus.size());
  EXPECT_EQ(NoViscosityControl, pInkJet->result.m_vecStatus[0].m_eID);
  EXPECT_EQ(IC5_ALERT_HVC_HV_TRIPPED, pInkJet->result.m_vecStatus[1].m_eID);
  EXPECT_EQ(IC5_ALERT_SOLENOID_H4_CONNECTION_ERROR, pInkJet->result.m_vecStatus[2].m_eID);
}

TEST(Intercom5Machine, PrintGroupStateDecidesTheOperationState) {
  TIntercom5Printer printer(70, 2);
  printer.Answer(GA, AlertGroups({5010}));  // an error
  // Printhead states 1 and 2 leave the context's print group state at 2, and that state overrides
  // the offline an error alert would give.
  printer.Answer(PGS, [](int nPrinthead) { return U16(nPrinthead == 1 ? 1 : 2); });
  auto pRunning = printer.Poll();
  EXPECT_EQ(2, printer.test.pHandler->Machine().m_Context.m_nPrintGroupState);
  EXPECT_EQ(OPERATION_ONLINE, pRunning->result.m_eOperationState);

  printer.Answer(GA, AlertGroups({}));
  printer.Answer(PGS, [](int nPrinthead) { return U16(nPrinthead == 1 ? 3 : 0); });
  EXPECT_EQ(OPERATION_OFFLINE, printer.Poll()->result.m_eOperationState);
  // The next poll starts afresh: without print group queries the state is unknown again.
  EXPECT_EQ(OPERATION_ONLINE, printer.Poll(L"")->result.m_eOperationState);
  // A state beyond 3 is none.
  printer.Answer(PGS, [](int nPrinthead) { return U16(nPrinthead == 1 ? 3 : 7); });
  // With printhead 2 reporting 7, the offline of printhead 1's state 3 no longer shows.
  EXPECT_EQ(OPERATION_ONLINE, printer.Poll()->result.m_eOperationState);
}

TEST(Intercom5Machine, APrinterThatDoesNotAnswerIsNotAccessible) {
  TIntercom5Printer silent(70, 2);
  // Without a count reply the chain stops after its first query, and the status code becomes -1.
  silent.mapRecords.erase(NOP);
  auto pSilent = silent.Poll();
  EXPECT_EQ((TAsked{{NOP, NONE}}), pSilent->vecAsked);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pSilent->result.m_eOperationState);
  EXPECT_EQ(-1, pSilent->status.nStatusCode);

  // A reply whose count claims more than arrives never completes either.
  TIntercom5Printer partial(76);
  // The count promises three records but only one arrives, so the bulk reply never completes and
  // no further query is sent.
  partial.Answer(BULK, U8(0) + U32(3) + BulkInkRecord("A", 1, 1));
  auto pPartial = partial.Poll();
  EXPECT_EQ((TAsked{{BULK, NONE}}), pPartial->vecAsked);
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, pPartial->result.m_eOperationState);
}

// ConvertResult on a result built by hand.
struct TConversion {
  CIntercom5Machine machine;
  TPoll poll;

  explicit TConversion(DWORD dwBiDirType, BYTE bQuick = 0) {
    poll.request.m_dwBiDirType = dwBiDirType;
    poll.request.m_bQuick = bQuick;
  }
  void Add(EStatusType eType, DWORD nCode) { poll.result.AddStatusEntry(Error, eType, L"", nCode); }
  void Convert() { machine.ConvertResult(poll.request, poll.context, IC5_Exit); }
};

TEST(Intercom5Machine, WorstStatusAndCodeSlots) {
  TConversion mixed(75);
  mixed.Add(STATUS_TYPE_WARNING, 20);
  // The error outranks both warnings for the status code, while the native codes keep the order of
  // adding, 20, 17, 5011.
  mixed.Add(STATUS_TYPE_ERROR, 17);
  mixed.Add(STATUS_TYPE_WARNING, 5011);
  mixed.Convert();
  EXPECT_EQ(STATUS_TYPE_ERROR, mixed.machine.m_eWorstType);
  EXPECT_EQ(17, mixed.poll.status.nStatusCode);
  EXPECT_EQ((std::vector<SHORT>{20, 17, 5011, 0}),
            std::vector<SHORT>(mixed.poll.status.anNativeCodes, mixed.poll.status.anNativeCodes + 4));
  EXPECT_EQ(OPERATION_OFFLINE, mixed.poll.result.m_eOperationState);

  // Of equally bad entries the last counts; hidden ones weigh least.
  TConversion equal(75);
  equal.Add(STATUS_TYPE_WARNING_STOPPED, 1);
  equal.Add(STATUS_TYPE_HIDDEN, 2);
  equal.Add(STATUS_TYPE_WARNING_STOPPED, 3);
  equal.Add(STATUS_TYPE_INFO, 4);
  equal.Convert();
  // Entries 1 and 3 are equally bad, and the later one, 3, becomes the status code; the worst
  // being a stopped warning, the state stays online.
  EXPECT_EQ(3, equal.poll.status.nStatusCode);
  EXPECT_EQ(OPERATION_ONLINE, equal.poll.result.m_eOperationState);

  // Twenty codes fit: twelve native codes, then the eight level slots; a 21st is not written.
  TConversion many(75);
  // Codes 1 to 12 fill the native codes and 13 to 20 the level slots; code 21 finds no slot.
  for (DWORD nCode = 1; nCode <= 21; ++nCode) many.Add(STATUS_TYPE_WARNING, nCode);
  many.Convert();
  for (size_t i = 0; i < PRINTER_STATUS_NATIVE_CODES; ++i) EXPECT_EQ(SHORT(i + 1), many.poll.status.anNativeCodes[i]);
  for (size_t i = 0; i < PRINTER_STATUS_LEVELS; ++i) EXPECT_EQ(WORD(i + 13), many.poll.status.awLevels[i]);

  // A printer not reached keeps its state; a quick request is printing.
  TConversion unreachable(76);
  // A state set before conversion as not accessible survives it, while a quick request becomes
  // printing even with an error.
  unreachable.poll.result.m_eOperationState = OPERATION_NOT_ACCESSIBLE;
  unreachable.Convert();
  EXPECT_EQ(OPERATION_NOT_ACCESSIBLE, unreachable.poll.result.m_eOperationState);
  TConversion quick(76, 1);
  quick.Add(STATUS_TYPE_ERROR, 5010);
  quick.Convert();
  EXPECT_EQ(OPERATION_PRINTING, quick.poll.result.m_eOperationState);
}

TEST(Intercom5Machine, LevelSlotsOfThePrintheads) {
  const struct {
    BYTE byCount;
    std::vector<int> vecLevels;  // of Cartridge1 to Cartridge4; -1 none
    std::vector<WORD> vecSlots;  // level slots 4 to 7
  } cases[] = {
      {255, {10, 20, 30, 40}, {0, 0, 0, 0}},  // no count reported: the slots stay
      {0, {10, 20, 30, 40}, {29995, 29995, 29995, 29995}},
      {1, {10, -1, -1, -1}, {29995, 29995, 29995, 30010}},
      {3, {10, -1, 30, -1}, {29995, 30010, 29995, 30030}},
      {4, {10, 20, 30, 40}, {30010, 30020, 30030, 30040}},
      {9, {10, 20, 30, 40}, {30010, 30020, 30030, 30040}},  // more printheads than slots: the first four
  };
  for (const auto& c : cases) {
    TConversion conversion(70);
    // The count is set on the context directly, as the count query would.
    conversion.machine.m_Context.m_byPrintheadCount = c.byCount;
    for (DWORD i = 0; i < 4; ++i)
      if (c.vecLevels[i] >= 0)
        conversion.poll.result.AddConsumableValue(PrintheadCartridge(i + 1), Level,
                                                  TParameterValue(int64_t{c.vecLevels[i]}, UNIT_PERCENT));
    conversion.Convert();
    EXPECT_EQ(c.vecSlots, std::vector<WORD>(conversion.poll.status.awLevels + 4, conversion.poll.status.awLevels + 8))
        << int(c.byCount);
  }
}

TEST(Intercom5Machine, StateNamesAndStatesWithoutSender) {
  EXPECT_EQ("Exit", EIntercom5_CSToString(IC5_Exit));
  EXPECT_EQ("PrintCountPer10mlsHead1", EIntercom5_CSToString(IC5_PrintCountPer10mlsHead1));
  EXPECT_EQ("Error", EIntercom5_CSToString(IC5_Error));
  // An unknown state is named by its number as a 32-bit unsigned value, so -2 prints as
  // 4294967294.
  EXPECT_EQ("Unknown: 31", EIntercom5_CSToString(static_cast<EIntercom5_CS>(31)));
  EXPECT_EQ("Unknown: 4294967294", EIntercom5_CSToString(static_cast<EIntercom5_CS>(-2)));
  CIntercom5Machine machine;
  for (EIntercom5_CS eState : {IC5_Exit, IC5_Error, static_cast<EIntercom5_CS>(31)}) {
    try {
      // Deleting inside the try frees an object if one were returned before the failure is
      // recorded; states without a sender throw CException instead.
      delete machine.CreateStateClassFromEnum(eState);
      ADD_FAILURE() << eState;
    } catch (const CException& e) {
      EXPECT_EQ("Unknown command: " + EIntercom5_CSToString(eState), e.GetMessage());
    }
  }
}

}  // namespace
