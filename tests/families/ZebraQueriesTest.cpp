// The Zebra status queries at unit level: what each one sends, and what its reply decodes to.

#include "framed/zebra/CZebraCommandSenders.h"

#include "TPortHandlerClassMachine.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

const std::string STX = "\x02", ETX = "\x03", CRLF = "\r\n";

// Wraps content as one framed block of STX, content, ETX, then CR LF, so Block("1") is 5 bytes;
// the CR LF sits outside the frame, between blocks.
std::string Block(const std::string& strContent) { return STX + strContent + ETX + CRLF; }

// A ~HS reply whose field 1 (paper out) is written with a leading zero, 3 formats waiting (field 4)
// and 17 labels remaining (field 20).
const std::string HOST_STATUS_PAPER_OUT = Block("030,01,0,1245,003,0,0,0,000,0,0,0") +
                                          Block("000,0,0,0,1,2,6,0,00000017,1,000") + Block("1234,0");

// Lists the status ids in the order the parser added them, duplicates kept, so every comparison
// below also pins that order.
std::vector<EStatusID> Ids(const TStatusResult& result) {
  std::vector<EStatusID> vecIds;
  for (const TStatusEntry& entry : result.m_vecStatus) vecIds.push_back(entry.m_eID);
  return vecIds;
}

// Each case gives the reply line, whether it is parsed as a WARNINGS or ERRORS line, whether it
// reads, the ids expected and the type each entry must carry. A leading flag of 0 reads but adds
// nothing whatever the bits. Extra spaces are accepted. A line without its CR LF, or with a prefix
// other than the one asked for, does not read. 0x5 and 0x3 share only bit 0 and both list PaperOut
// last, so the expected order is not ascending bit order.
TEST(ZebraQueries, HqesLines) {
  struct {
    const char* pszReply;
    bool bWarnings;
    bool bRead;
    std::vector<EStatusID> vecIds;
    EStatusType eType;
  } cases[] = {
      {"PRINTER STATUS\r\nERRORS: 1 00000000 00000005\r\n", false, true, {HeadOpen, PaperOut}, STATUS_TYPE_ERROR},
      {"ERRORS: 1 00000000 00000003\r\n", false, true, {RibbonOut, PaperOut}, STATUS_TYPE_ERROR},
      {"ERRORS: 0 00000000 00000005\r\n", false, true, {}, STATUS_TYPE_ERROR},
      {"ERRORS: 1 00000000 00010000\r\n", false, true, {Paused}, STATUS_TYPE_WARNING_STOPPED},
      {"ERRORS:  1  00000000  00001000 \r\n", false, true, {PaperJam}, STATUS_TYPE_ERROR},
      // Not the form of the line: a flag word missing, a flag that is neither 0 nor 1, garbage.
      {"ERRORS: 1 00000005\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"ERRORS: 7 00000000 00000005\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"ERRORS: 0 0000zz00 00000005\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"ERRORS: \x7f\x01garbage\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"ERRORS: 1 0 XYZ\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"ERRORS: 1 00000000 00000005", false, false, {}, STATUS_TYPE_ERROR},
      {"WARNINGS: 1 00000000 00000005\r\n", false, false, {}, STATUS_TYPE_ERROR},
      {"WARNINGS: 1 00000000 00000801\r\n", true, true,
       {Zebra_WRN_ZPL_NEED_TO_CALIBRATE_MEDIA, Zebra_WRN_ZPL_SENSOR_8_AT_BIN}, STATUS_TYPE_WARNING},
  };
  // The prefix and the row table go together: WARNINGS cases parse against the warning rows, all
  // others against the error rows, each with its row count.
  for (const auto& c : cases) {
    TStatusResult result;
    const bool bRead =
        c.bWarnings ? ParseHqesLine(c.pszReply, "WARNINGS:", g_aZebraHqesWarnings, ZEBRA_HQES_WARNING_ROWS, result)
                    : ParseHqesLine(c.pszReply, "ERRORS:", g_aZebraHqesErrors, ZEBRA_HQES_ERROR_ROWS, result);
    EXPECT_EQ(c.bRead, bRead) << c.pszReply;
    EXPECT_EQ(c.vecIds, Ids(result)) << c.pszReply;
    // An empty expected list makes this loop check nothing, so cases that add no entries rest on
    // the Ids comparison alone.
    for (const TStatusEntry& entry : result.m_vecStatus) EXPECT_EQ(c.eType, entry.m_eType) << c.pszReply;
  }
}

// 0x100000000 needs 33 bits. This overflow throws std::out_of_range instead of returning false as
// the malformed lines above do, so callers see an exception rather than a false result.
TEST(ZebraQueries, AFlagWordOfMoreThan32BitsThrows) {
  TStatusResult result;
  EXPECT_THROW(
      ParseHqesLine("ERRORS: 1 0 100000000\r\n", "ERRORS:", g_aZebraHqesErrors, ZEBRA_HQES_ERROR_ROWS, result),
      std::out_of_range);
}

// Indices are x0 ETX1 STX2 a3 b4 ETX5 ETX6 STX7 z8 STX9 c10 d11 ETX12 STX13 ETX14 STX15 e16. Each
// pair holds a block's first and last content index. ETX1 comes before any STX, ETX6 is stray,
// STX9 drops z, STX13 and ETX14 make an empty block, and STX15 is never closed. That leaves only
// ab (3,4) and cd (10,11).
TEST(ZebraQueries, StxEtxBlocks) {
  // A stray ETX is data, a second STX restarts the block, an empty block is left out.
  const std::string strText = "x" + ETX + STX + "ab" + ETX + ETX + STX + "z" + STX + "cd" + ETX + STX + ETX + STX + "e";
  using TBlocks = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ((TBlocks{{3, 4}, {10, 11}}), SplitStxEtxBlocks(strText));
  // Empty input yields an empty list rather than an error.
  EXPECT_TRUE(SplitStxEtxBlocks("").empty());
}

// Fields are counted from 0 across the three blocks: the first holds 0 to 11, the second 12 to 22,
// the third 23 and 24. So formats waiting is the 003 in field 4, and labels remaining is the
// 00000017 in field 20.
TEST(ZebraQueries, HostStatus) {
  TStatusResult result;
  THostStatusCounts counts;
  // A ~HQES answer in front of the three ~HS blocks is passed over.
  EXPECT_TRUE(ParseHostStatus(Block("\r\nERRORS: 1 0 1\r\n") + HOST_STATUS_PAPER_OUT, counts, result));
  EXPECT_EQ(std::vector<EStatusID>{PaperOut}, Ids(result));
  EXPECT_EQ(3u, counts.dwFormatsWaiting);
  EXPECT_EQ(17u, counts.dwLabelsRemaining);

  // All 25 fields set to 1 yield only 11 ids, so only those fields raise a status. counts is
  // reused from the first parse here.
  const std::string strAllSet = Block("1,1,1,1,1,1,1,1,1,1,1,1") + Block("1,1,1,1,1,1,1,1,1,1,1") + Block("1,1");
  TStatusResult all;
  EXPECT_TRUE(ParseHostStatus(strAllSet, counts, all));
  EXPECT_EQ((std::vector<EStatusID>{PaperOut, MemoryFull, Zebra_ERR_ZPL_PART_FORM_FLAG, Zebra_ERR_ZPL_CORRUPT_RAM,
                                    HeadOpen, RibbonOut, Zebra_ERR_ZPL_COMM_DIAG_MODE, LabelWaiting, Paused,
                                    PrintheadTooCold, PrintheadOverheat}),
            Ids(all));
  // Only entries 7 and 8 have their types checked: LabelWaiting carries the info type and Paused
  // the stopped-warning type.
  EXPECT_EQ(STATUS_TYPE_INFO, all.m_vecStatus[7].m_eType);
  EXPECT_EQ(STATUS_TYPE_WARNING_STOPPED, all.m_vecStatus[8].m_eType);

  // Rejected replies are two blocks only, a third block with a single field, non-numeric fields,
  // and a last field 0x with a tail after its digits. Each gets a fresh result and counts, and
  // both must stay empty, so a rejected reply leaves nothing half-filled.
  for (const std::string& strShort : {Block("1,1,1,1,1,1,1,1,1,1,1,1") + Block("1,1,1,1,1,1,1,1,1,1,1"),
                                      Block("1,1,1,1,1,1,1,1,1,1,1,1") + Block("1,1,1,1,1,1,1,1,1,1,1") + Block("1"),
                                      // garbage inside the three frames, and a field with a tail
                                      Block("\x7f\x80garbage,,,") + Block("\x01\x05") + Block("zz,yy,1"),
                                      Block("030,01,0,1245,003,0,0,0,000,0,0,0") +
                                          Block("000,0,0,0,1,2,6,0,00000017,1,000") + Block("1234,0x")}) {
    TStatusResult none;
    THostStatusCounts zero;
    EXPECT_FALSE(ParseHostStatus(strShort, zero, none));
    EXPECT_TRUE(none.m_vecStatus.empty());
    EXPECT_EQ(0u, zero.dwFormatsWaiting);
  }
}

// A Zebra handler whose prefix option the test sets.
class TZebraOptionHandler : public TPortHandlerClassMachine<CZebraMachine> {
public:
  using TPortHandlerClassMachine::TPortHandlerClassMachine;
  // No timeout cap and no delay between packets. m_nOption is public, so the Requests test flips
  // the prefix option between calls.
  DWORD GetTimeout(TStatusRequest&, DWORD) override { return 0xFFFFFFFF; }
  DWORD GetPacketDelay(DWORD, DWORD) override { return 0; }
  int GetSettingsOption() override { return m_nOption; }
  int m_nOption = 0;
};

// The bytes a state's sender writes, with the given owner of the exchange.
std::string Request(EZPL_CS eState, TLog* pOwner) {
  // Runs one sender against a fake system. Init prepares the exchange from the machine's data,
  // SendRead writes the request, and the bytes the fake system captured are returned. The owner
  // may be null.
  CFakeSystem system;
  CPortCommunicator communicator(&system, nullptr, pOwner);
  CZebraMachine machine;
  // The machine hands back a new sender, which this unique_ptr owns and frees on return.
  std::unique_ptr<CZebraMachine::TSender> pSender(machine.CreateStateClassFromEnum(eState));
  pSender->Init(communicator, machine.m_Data, 0);
  communicator.SendRead();
  return system.m_strWritten;
}

TEST(ZebraQueries, Requests) {
  // SGD requests go out as a getvar line with the quoted name and a space before CR LF.
  const auto Getvar = [](const char* pszName) { return std::string("! U1 getvar \"") + pszName + "\" \r\n"; };
  const struct {
    EZPL_CS eState;
    std::string strRequest;  // '~' stands for the prefix
  } cases[] = {
      {ZPL_StatusHQHS, "~HQES\r\n~HS\r\n"},
      {ZPL_StatusHQ, "~HQES"},
      {ZPL_StatusHS, "~HS\r\n"},
      {ZPL_FirmwareHI, "~HI\r\n"},
      {ZPL_TotalPrintLengthHQOD, "~HQOD"},
      {ZPL_HeadNewHQPH, "~HQPH"},
      {ZPL_BatteryVoltHB, "~HB"},
      {ZPL_FirmwareSGD, Getvar("appl.name")},
      {ZPL_TotalPrintLengthSGD, Getvar("odometer.total_print_length")},
      {ZPL_TotalPrintCountSGD, Getvar("odometer.total_label_count")},
      {ZPL_HeadCleanSGD, Getvar("odometer.headclean")},
      {ZPL_HeadNewSGD, Getvar("odometer.headnew")},
      {ZPL_CartridgePartNumberSGD, Getvar("media.cartridge.part_number")},
      {ZPL_CartridgeSerialSGD, Getvar("media.cartridge.serial_number")},
      {ZPL_CartridgeTotalCountSGD, Getvar("media.cartridge.total_label_cnt")},
      {ZPL_CartridgeRemainingSGD, Getvar("media.cartridge.labels_remaining")},
      {ZPL_BatteryLevelSGD, Getvar("power.percent_full")},
      {ZPL_BatteryVoltageSGD, Getvar("power.voltage")},
      {ZPL_BatteryHealthSGD, Getvar("power.percent_health")},
  };
  TTestHandler<TZebraOptionHandler> test(22);
  for (const auto& c : cases) {
    // With option 1 every '~' becomes the byte 0x10, so ~HQES\r\n~HS\r\n goes out as 0x10 HQES CR
    // LF 0x10 HS CR LF. Getvar requests have no '~', so their alternate equals the original and
    // the option must not change them.
    const bool bTilde = c.strRequest[0] == '~';
    std::string strAlternate = c.strRequest;
    for (char& ch : strAlternate)
      if (bTilde && ch == '~') ch = 0x10;
    // Reset for each case, because the previous case left the option at 1.
    test.pHandler->m_nOption = 0;
    EXPECT_EQ(c.strRequest, Request(c.eState, test.pHandler.get())) << EZPL_CSToText(c.eState);
    // A null owner must still produce the request, in the default form.
    EXPECT_EQ(c.strRequest, Request(c.eState, nullptr)) << EZPL_CSToText(c.eState);
    test.pHandler->m_nOption = 1;
    EXPECT_EQ(strAlternate, Request(c.eState, test.pHandler.get())) << EZPL_CSToText(c.eState);
  }
}

// One state's sender parsing a reply (the frame, for the framed queries).
struct TParsed {
  TStatusResult result;
  TPrinterStatus status{};
  // The context points at this object's own status and result, so a copy of a TParsed would still
  // point at the original's members; each one is used where it was built.
  TStatusQueryContext context{0, nullptr, &status, nullptr, nullptr, &result};
  TZebraStatusResult data;
  DWORD dwResult;

  TParsed(EZPL_CS eState, const std::string& strReply, DWORD dwCartridgeLabelCount = 0,
          DWORD* pdwLabelsOnPrinter = nullptr) {
    // Set before parsing: the remaining-labels sender divides by the total, and the status senders
    // write the formats-waiting count through the pointer.
    data.m_dwCartridgeLabelCount = dwCartridgeLabelCount;
    data.m_pdwLabelsOnPrinter = pdwLabelsOnPrinter;
    CZebraMachine machine;
    std::unique_ptr<CZebraMachine::TSender> pSender(machine.CreateStateClassFromEnum(eState));
    // SENDER_DONE or SENDER_FAILED; the parsed values land in result, status and data.
    dwResult = pSender->ParseResponse(strReply, context, data);
  }
  // Value and Unit assume the parameter is present, so the tests call them only after checking
  // that.
  std::wstring Value(EParameterID eParameter) const { return result.GetValue(eParameter).m_value.ToString(); }
  EParameterUnit Unit(EParameterID eParameter) const { return result.GetValue(eParameter).m_value.m_eUnit; }
};

// Each case gives the reply, the expected result, the parameter, and its text and unit. A null
// text means the parameter must be absent, which can happen even when the sender reports done, as
// the HQOD line without its colon shows.
TEST(ZebraQueries, ValueReplies) {
  const struct {
    EZPL_CS eState;
    std::string strFrame;
    DWORD dwResult;
    EParameterID eParameter;
    const wchar_t* pszValue;  // null: the parameter is not added
    EParameterUnit eUnit;
  } cases[] = {
      {ZPL_FirmwareSGD, "\"V84.20.18Z\"", SENDER_DONE, FirmwareVersion, L"V84.20.18Z", UNIT_NONE},
      {ZPL_FirmwareSGD, "\"?\"", SENDER_FAILED, FirmwareVersion, nullptr, UNIT_NONE},
      {ZPL_FirmwareSGD, "\"\"", SENDER_FAILED, FirmwareVersion, nullptr, UNIT_NONE},
      {ZPL_TotalPrintLengthSGD, "\"856 INCHES, 2174 CENTIMETERS\"", SENDER_DONE, TotalPrintLength, L"856", UNIT_INCHES},
      {ZPL_TotalPrintLengthSGD, "\"123 INCHES\"", SENDER_DONE, TotalPrintLength, L"123", UNIT_INCHES},
      {ZPL_HeadCleanSGD, "\"  42 INCHES, 106 CENTIMETERS\"", SENDER_DONE, HeadCleanDistance, L"42", UNIT_INCHES},
      {ZPL_HeadNewSGD, "\"x\"", SENDER_DONE, HeadReplaceDistance, L"0", UNIT_INCHES},
      {ZPL_TotalPrintCountSGD, "\"1500\"", SENDER_DONE, TotalPrintCount, L"1500", UNIT_NONE},
      {ZPL_BatteryHealthSGD, "\" 90\"", SENDER_DONE, BatteryHealthLevel, L"90", UNIT_PERCENT},
      {ZPL_BatteryLevelSGD, "\"85%\"", SENDER_DONE, BatteryLevel, L"85", UNIT_PERCENT},
      {ZPL_BatteryLevelSGD, "\"85\"", SENDER_FAILED, BatteryLevel, nullptr, UNIT_NONE},
      {ZPL_BatteryVoltageSGD, "\"7.49\"", SENDER_DONE, BatteryVoltage, L"7.49", UNIT_VOLTS},
      {ZPL_BatteryVoltHB, STX + "12.5, 7. 49 ,0" + ETX, SENDER_DONE, BatteryVoltage, L"7.49", UNIT_VOLTS},
      {ZPL_BatteryVoltHB, STX + "12.5,7.49" + ETX, SENDER_FAILED, BatteryVoltage, nullptr, UNIT_NONE},
      {ZPL_FirmwareHI, STX + "ZD420-300dpi,V84.20.18Z,12,8176KB" + ETX, SENDER_DONE, FirmwareVersion, L"V84.20.18Z",
       UNIT_NONE},
      {ZPL_FirmwareHI, STX + "ZD420" + ETX, SENDER_FAILED, FirmwareVersion, nullptr, UNIT_NONE},
      {ZPL_TotalPrintLengthHQOD, STX + "PRINT METERS\r\n   TOTAL NONRESETTABLE:   8560 \"\r\n   USER: 1 \"\r\n" + ETX,
       SENDER_DONE, TotalPrintLength, L"8560", UNIT_INCHES},
      {ZPL_TotalPrintLengthHQOD, STX + "TOTAL NONRESETTABLE: 149 cm\r\n" + ETX, SENDER_DONE, TotalPrintLength, L"1",
       UNIT_M},
      {ZPL_TotalPrintLengthHQOD, STX + "TOTAL NONRESETTABLE: 150 cm\r\n" + ETX, SENDER_DONE, TotalPrintLength, L"2",
       UNIT_M},
      {ZPL_TotalPrintLengthHQOD, STX + "TOTAL NONRESETTABLE: -150 cm\r\n" + ETX, SENDER_DONE, TotalPrintLength, L"-2",
       UNIT_M},
      {ZPL_TotalPrintLengthHQOD, STX + "TOTAL NONRESETTABLE 150 cm\r\n" + ETX, SENDER_DONE, TotalPrintLength, nullptr,
       UNIT_NONE},
      {ZPL_TotalPrintLengthHQOD, STX + "USER RESETTABLE CNTR1: 9 \"\r\n" + ETX, SENDER_FAILED, TotalPrintLength,
       nullptr, UNIT_NONE},
  };
  // Worked numbers from the table: 149 cm gives 1 m and 150 cm gives 2 m, so 1.49 rounds down and
  // 1.5 up, and -150 cm gives -2 m. "856 INCHES, 2174 CENTIMETERS" keeps the inches. ~HB takes its
  // second field with inner spaces dropped (" 7. 49 " becomes 7.49) and fails with only two
  // fields. A battery level needs its % sign.
  for (const auto& c : cases) {
    TParsed parsed(c.eState, c.strFrame);
    const std::string strWhat = EZPL_CSToText(c.eState) + " " + c.strFrame;
    EXPECT_EQ(c.dwResult, parsed.dwResult) << strWhat;
    // GetValue returns an entry with the matching id only when the sender added the parameter, so
    // this one line checks presence and absence alike.
    EXPECT_EQ(c.pszValue != nullptr, parsed.result.GetValue(c.eParameter).m_eParameter == c.eParameter) << strWhat;
    if (!c.pszValue) continue;
    EXPECT_EQ(c.pszValue, parsed.Value(c.eParameter)) << strWhat;
    EXPECT_EQ(c.eUnit, parsed.Unit(c.eParameter)) << strWhat;
  }
}

// LAST CLEANED 257 inches becomes the clean distance. The first 1: line under the header is 4430
// cm, which gives 44 m (44.3 rounded). The later 1: 1 line is ignored.
TEST(ZebraQueries, PrintHeadHistory) {
  // The distance since the head was new is the first "1:" line under the DISTANCE header.
  TParsed parsed(ZPL_HeadNewHQPH, STX + "LAST CLEANED: 257 \"\r\nHEAD LIFE HISTORY\r\n# DISTANCE\r\n" +
                                      "1: 4430 cm\r\n2: 1489 \"\r\n1: 1 \"\r\n" + ETX);
  EXPECT_EQ(SENDER_DONE, parsed.dwResult);
  EXPECT_EQ(L"257", parsed.Value(HeadCleanDistance));
  EXPECT_EQ(UNIT_INCHES, parsed.Unit(HeadCleanDistance));
  EXPECT_EQ(L"44", parsed.Value(HeadReplaceDistance));
  EXPECT_EQ(UNIT_M, parsed.Unit(HeadReplaceDistance));

  // With neither the LAST CLEANED line nor the DISTANCE header, the query still reports done but
  // adds no parameters.
  TParsed empty(ZPL_HeadNewHQPH, STX + "1: 5 \"\r\n" + ETX);
  EXPECT_EQ(SENDER_DONE, empty.dwResult);
  EXPECT_TRUE(empty.result.m_vecDeviceParameters.empty());
}

TEST(ZebraQueries, CartridgeLevel) {
  // The total is kept in data for later remaining-count replies and is also reported as a media
  // value.
  TParsed total(ZPL_CartridgeTotalCountSGD, "\"200\"");
  EXPECT_EQ(200u, total.data.m_dwCartridgeLabelCount);
  EXPECT_EQ(L"200", total.result.GetConsumableValues(Media).at(0).m_value.ToString());

  // An unknown total divides by 1, and the level is not clamped.
  for (auto [dwTotal, pszLevel] : {std::pair{DWORD(200), L"25"}, {DWORD(0), L"5000"}}) {
    // The level is remaining × 100 / total. 50 of 200 gives 25. A total of 0 is taken as 1, giving
    // 5000, with no cap at 100.
    TParsed remaining(ZPL_CartridgeRemainingSGD, "\"50\"", dwTotal);
    const std::vector<TConsumableParameter> vecValues = remaining.result.GetConsumableValues(Media);
    ASSERT_EQ(2u, vecValues.size());
    EXPECT_EQ(RemainingVolume, vecValues[0].m_eParameter);
    EXPECT_EQ(L"50", vecValues[0].m_value.ToString());
    EXPECT_EQ(Level, vecValues[1].m_eParameter);
    EXPECT_EQ(pszLevel, vecValues[1].m_value.ToString());
    EXPECT_EQ(UNIT_PERCENT, vecValues[1].m_value.m_eUnit);
  }
  // Twenty nines exceed a 64-bit integer, and the level is expected to come out as INT64_MAX.
  TParsed huge(ZPL_CartridgeRemainingSGD, "\"99999999999999999999\"");
  EXPECT_EQ(INT64_MAX, huge.result.GetConsumableLevel(Media).m_value.m_nValue);

  // A byte above 0x7F is expected as 0xFF00 plus the byte, so 0xE9 reads as 0xFFE9.
  TParsed part(ZPL_CartridgePartNumberSGD, "\"800640-\xE9\"");
  EXPECT_EQ((std::wstring{L'8', L'0', L'0', L'6', L'4', L'0', L'-', wchar_t(0xFFE9)}),
            part.result.GetConsumableValues(Media).at(0).m_value.m_strValue);
}

TEST(ZebraQueries, StatusReplies) {
  // Starts at 99 so the test can see the parser overwrite it.
  DWORD dwLabels = 99;
  // The combined query, answered in the ~HS form: formats waiting and labels remaining are kept.
  TParsed hs(ZPL_StatusHQHS, HOST_STATUS_PAPER_OUT, 0, &dwLabels);
  EXPECT_EQ(SENDER_DONE, hs.dwResult);
  EXPECT_EQ(std::vector<EStatusID>{PaperOut}, Ids(hs.result));
  EXPECT_EQ(ZEBRA_REPLY_HS, hs.data.m_eReplyForm);
  EXPECT_EQ(3u, dwLabels);
  EXPECT_EQ(17u, hs.status.dwJobCounter);

  // Answered in the ~HQES form; a line without its CR LF fails the query and teaches nothing.
  const std::string strHqes =
      Block("\r\nPRINTER STATUS\r\nERRORS: 1 00000000 00000001\r\nWARNINGS: 1 00000000 00000008\r\n");
  TParsed hqes(ZPL_StatusHQHS, strHqes);
  EXPECT_EQ(SENDER_DONE, hqes.dwResult);
  EXPECT_EQ(ZEBRA_REPLY_HQES, hqes.data.m_eReplyForm);
  EXPECT_EQ((std::vector<EStatusID>{PaperOut, PaperLow}), Ids(hqes.result));
  // With no CR LF after the warnings line, the combined query fails and leaves the reply form
  // unknown, even though the errors line is whole.
  TParsed cut(ZPL_StatusHQHS, "ERRORS: 1 00000000 00000001\r\nWARNINGS: 1 00000000 00000008");
  EXPECT_EQ(SENDER_FAILED, cut.dwResult);
  EXPECT_EQ(ZEBRA_REPLY_UNKNOWN, cut.data.m_eReplyForm);

  // The plain ~HQES query reads the warnings only when the errors line was read; a warnings line
  // still on its way reads as none, a whole one must have the line's form.
  TParsed plain(ZPL_StatusHQ, "ERRORS: 1 00000000 00000001\r\nWARNINGS: 1 00000000 00000008");
  EXPECT_EQ(SENDER_DONE, plain.dwResult);
  EXPECT_EQ(ZEBRA_REPLY_HQES, plain.data.m_eReplyForm);
  EXPECT_EQ(std::vector<EStatusID>{PaperOut}, Ids(plain.result));
  // With the warnings line ahead of the errors line, the query fails and adds no status.
  TParsed noErrors(ZPL_StatusHQ, "WARNINGS: 1 00000000 00000008\r\nERRORS: 1 00000000 00000001");
  EXPECT_EQ(SENDER_FAILED, noErrors.dwResult);
  EXPECT_TRUE(noErrors.result.m_vecStatus.empty());
  // A line with the right prefix but unreadable flags fails the query, whichever of the two lines
  // it is.
  for (const char* pszGarbage : {"ERRORS:\x01\x02\x03\r\nWARNINGS: 1 00000000 00000008\r\n",
                                 "ERRORS: 0 00000000 00000000\r\nWARNINGS:\xff\xfe\r\n"})
    EXPECT_EQ(SENDER_FAILED, TParsed(ZPL_StatusHQ, pszGarbage).dwResult) << pszGarbage;

  // The plain ~HS query with two blocks only, or 80 bytes of anything: the query fails, 0 formats
  // are stored; a handler without a count to update is tolerated.
  TParsed garbage(ZPL_StatusHS, std::string(80, '\x55'), 0, &dwLabels);
  EXPECT_EQ(SENDER_FAILED, garbage.dwResult);
  // Two blocks are too few. The query fails but still records the ~HS form, adds no status, and
  // stores 0 through the pointer, overwriting the 3 left by the first case.
  TParsed two(ZPL_StatusHS, Block("1,1,1,1,1,1") + Block("1,1,1,1,1,1"), 0, &dwLabels);
  EXPECT_EQ(SENDER_FAILED, two.dwResult);
  EXPECT_EQ(0u, dwLabels);
  EXPECT_EQ(ZEBRA_REPLY_HS, two.data.m_eReplyForm);
  EXPECT_TRUE(two.result.m_vecStatus.empty());
  // Without a count pointer, the plain ~HS query still succeeds, and unlike the combined query
  // above it leaves the job counter at 0.
  TParsed noCount(ZPL_StatusHS, HOST_STATUS_PAPER_OUT);
  EXPECT_EQ(SENDER_DONE, noCount.dwResult);
  EXPECT_EQ(0u, noCount.status.dwJobCounter);
}

}  // namespace
