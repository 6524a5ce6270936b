// Mectec coders: the command lengths, the frames, the checksums and the acknowledgements at unit
// level, and a simulated coder behind the real DLL for the message a job's commands build.
#include "DriverRecords.h"
#include "FakeSystem.h"
#include "MectecPrinter.h"
#include "PrintJobFixture.h"
#include "TestHandler.h"
#include "direct/mectec/TMectecFrame.h"
#include "direct/mectec/TMectecPrinterHandlerClass.h"
#include "direct/mectec/TParseHandlerMectec.h"

namespace {

using namespace DriverRecords;
using namespace std::string_literals;

std::string Pad(const std::string& strText, size_t nWidth) { return strText + std::string(nWidth - strText.size(), ' '); }

// The driver's commands, laid out as the coder's driver writes them.
std::string TextCommand(const std::string& strName, const std::string& strData) {
  return "TEXT_CMD:" + Pad(strName, 26) + strData + "\0\r\n"s;
}
std::string GraphicCommand(const std::string& strName, const std::string& strData) {
  char szCount[6];
  snprintf(szCount, sizeof(szCount), "%05zu", strData.size());
  return "GRAPHIC_CMD:" + Pad(strName, 26) + szCount + std::string(7, ' ') + strData + "\r\n";
}
const std::string QUANTITY_TEXT = "\x02" "01B000010";
std::string QuantityCommand() { return "QUANTITY:" + QUANTITY_TEXT + "\0\r\n"s; }

TEST(MectecChecksum, IsTheByteSumInTwoHexDigits) {
  EXPECT_EQ("C9", MectecChecksumHex("0090"));
  EXPECT_EQ("D3", MectecChecksumHex("00C0"));
  EXPECT_EQ("00", MectecChecksumHex(""));
  EXPECT_EQ("FF", MectecChecksumHex("\xFF"));
  EXPECT_EQ("01", MectecChecksumHex("\xFF\x02"));  // modulo 256
}

TEST(MectecFrame, ClosingPutsTheChecksumInPlaceOfTheLastLineEnd) {
  TMectecFrame frameA(1);
  frameA.AddLine("Field1");
  frameA.Close();
  EXPECT_EQ("\x02" "00AField1" + MectecChecksumHex("00AField1") + "\r", frameA.Bytes());
  TMectecFrame frameD(2);
  frameD.AddLine("\x02HELLO");
  frameD.AddLine("0");
  frameD.Close();
  EXPECT_EQ("\x02" "00D\x02HELLO\n0" + MectecChecksumHex("00D\x02HELLO\n0") + "\r", frameD.Bytes());
  EXPECT_EQ("0D", frameD.AckCode());
  EXPECT_EQ("0E", TMectecFrame(4).AckCode());
}

TEST(MectecParseHandler, CommandLengthsAnswerNotYetUntilTheirBytesArrived) {
  const std::string strText = TextCommand("Field1", "HELLO");
  const std::string strDateTime = "DATETIME_TEXT_CMD:" + std::string(12, 'h');  // 30 bytes of name
  const std::string strGraphic = GraphicCommand("Logo", std::string(120, 'g'));
  const struct {
    DWORD dwId;
    std::string strData;
    bool bComplete;
    DWORD dwLength;
  } cases[] = {
      {1, "\x1b##\x01\x0a\x00"s, true, 16},
      {1, "\x1b##\x01\x0a"s, false, 0},
      {200, strText, true, static_cast<DWORD>(strText.size())},
      {200, strText.substr(0, 29), false, 0},
      {200, strText.substr(0, 40), false, 0},  // no zero yet
      {203, "BARCODE_CMD:" + std::string(20, 'c') + "\0\r\n"s, false, 0},  // 35 bytes: 37 needed
      {203, "BARCODE_CMD:" + std::string(22, 'c') + "\0\r\n"s, true, 37},
      {202, strDateTime + "\0\r\n"s, true, 30 + 3},
      {202, strDateTime + "\0\r"s, false, 0},
      {202, strDateTime + "\0#\x01#DATA\0"s, true, 30 + 5 + 4},
      {202, strDateTime + "\0#\x01" "DATA"s, false, 0},  // the data's zero is missing
      {204, strGraphic, true, 172},
      {204, strGraphic.substr(0, 42), false, 0},
      {204, strGraphic.substr(0, 38) + "-0012xxxxxxx", true, 52},  // a negative count is 0
      {204, strGraphic.substr(0, 38) + "abcdexxxxxxx", true, 52},
      {205, QuantityCommand(), true, 22},
      {205, QuantityCommand().substr(0, 12), false, 0},
      {999, "anything", true, 7},
  };
  TParseHandlerMectec parser;
  parser.RegisterCommands();
  for (const auto& c : cases) {
    DWORD dwLength = 7;
    EXPECT_EQ(c.bComplete, parser.GetCommandLength(reinterpret_cast<const BYTE*>(c.strData.data()),
                                                   static_cast<DWORD>(c.strData.size()), c.dwId, dwLength))
        << c.dwId << " " << c.strData.size();
    if (c.bComplete) {
      EXPECT_EQ(c.dwLength, dwLength) << c.dwId << " " << c.strData.size();
    }
  }
}

// The handler with the commands it collects set from the test.
class TTestMectecHandler : public TMectecPrinterHandlerClass {
public:
  using TMectecPrinterHandlerClass::TMectecPrinterHandlerClass;
  DWORD Command(DWORD dwId, const std::string& strCommand) {
    m_vecPreBuffer.assign(strCommand.begin(), strCommand.end());
    return HandleDriverCommand(dwId + MECTEC_FUNCTION_OFFSET, dwId);
  }
};

class MectecHandler : public ::testing::Test {
protected:
  CFakeSystem* pSystem = new CFakeSystem;
  TTestPortContext context;
  TTestMectecHandler handler{&context.m_dwPortState, pSystem, &context};

  size_t Count(const std::string& strPart) const {
    size_t nCount = 0;
    for (size_t n = pSystem->m_strWritten.find(strPart); n != std::string::npos;
         n = pSystem->m_strWritten.find(strPart, n + 1))
      ++nCount;
    return nCount;
  }
};

TEST_F(MectecHandler, AcknowledgementsAreCheckedByCodeAndChecksum) {
  const std::string strGood = "\x06" "0A09" + MectecChecksumHex("0A09") + "\r";
  const struct {
    std::vector<std::string> vecReads;
    bool bAcknowledged;
  } cases[] = {
      {{strGood}, true},
      {{strGood.substr(0, 2), strGood.substr(2)}, true},         // in pieces
      {{"\x06" "0A0C" + MectecChecksumHex("0A0C") + "\r"}, false},  // another code
      {{"\x06" "0A09" "00\r"}, false},                            // a wrong checksum
      {{"\x06" "0N" "abc"}, false},                               // a refusal, read whole
      {{"\x06" "0X"}, true},                                      // neither: taken as done
      {{}, false},                                                // nothing comes
  };
  for (const auto& c : cases) {
    pSystem->m_dqReads.clear();
    for (const std::string& strRead : c.vecReads) pSystem->m_dqReads.push_back({strRead});
    EXPECT_EQ(c.bAcknowledged, handler.ReadAck("09")) << c.vecReads.size();
    EXPECT_TRUE(pSystem->m_dqReads.empty());
  }
}

TEST_F(MectecHandler, FramesAAndDAreSentWhenTheNextLineWouldPassTheirLimit) {
  // Twelve lines of 21 bytes: eleven fill 235 bytes, the twelfth goes into a new frame.
  for (int i = 0; i < 12; ++i) handler.Command(MECTEC_TEXT, TextCommand("Name" + std::to_string(100 + i), "DATA"));
  handler.Command(MECTEC_QUANTITY, QuantityCommand());
  EXPECT_EQ(2u, Count("\x02" "00A"));
  EXPECT_EQ(1u, Count("\x02" "00D"));  // twelve lines of 5 bytes fit one frame
  EXPECT_EQ(1u, Count("\x02" "00A" + Pad("Name111", 20) + MectecChecksumHex("00A" + Pad("Name111", 20)) + "\r"));
  // A barcode's name and data go into frames B and E; without " DATA:" nothing is kept.
  EXPECT_EQ(1u, handler.Command(MECTEC_BARCODE, "BARCODE_CMD:Code39 DATA:12345\0\r\n"s));
  EXPECT_EQ(1u, handler.Command(MECTEC_BARCODE, "BARCODE_CMD:Code39 12345\0\r\n"s));
  handler.Command(MECTEC_QUANTITY, QuantityCommand());
  EXPECT_EQ(1u, Count("\x02" "00BCode39" + MectecChecksumHex("00BCode39") + "\r"));
  EXPECT_EQ(1u, Count("\x02" "00E12345" + MectecChecksumHex("00E12345") + "\r"));
}

TEST_F(MectecHandler, ShortCommandsLeaveTheirFieldsEmptyAndGraphicsKeepTheirWholeLength) {
  // A graphic command cut short of its data keeps what it holds; nothing is read past it.
  handler.Command(MECTEC_GRAPHIC, GraphicCommand("Logo", std::string(70000, 'g')).substr(0, 60));
  handler.Command(MECTEC_TEXT, "TEXT_CMD:X");
  handler.Command(MECTEC_QUANTITY, "QUANTITY:");  // no quantity text: its checksum is over nothing
  EXPECT_EQ(1u, Count("\x02" "03BT2N0L0" + MectecChecksumHex("03BT2N0L0") + "\r" + std::string(10, 'g') +
                      MectecChecksumHex(std::string(10, 'g'))));
  EXPECT_EQ(1u, Count("00\r"));
}

TEST_F(MectecHandler, DateTimeAndCounterTextsGoOutAfterTheFrames) {
  handler.Command(MECTEC_DATETIME_TEXT, "DATETIME_TEXT_CMD:Date\0#%d.%m\0"s);
  handler.Command(MECTEC_DATETIME_TEXT, "DATETIME_TEXT_CMD:Time\0\r\n"s);  // no data
  handler.Command(MECTEC_COUNT_TEXT, "COUNT_TEXT_CMD:" + Pad("Cnt", 26) + "0001\0\r\n"s);
  handler.Command(MECTEC_QUANTITY, QuantityCommand());
  const std::string strCounterName = "012" + Pad("Cnt", 20);
  EXPECT_EQ(1u, Count("Date" + MectecChecksumHex("ate") + "\r#%d.%m" + MectecChecksumHex("%d.%m") + "\r" + "Time" +
                      MectecChecksumHex("ime") + "\r\x02" + strCounterName + MectecChecksumHex(strCounterName) + "\r" +
                      "0001" + MectecChecksumHex("001") + "\r\x02" "01B000010" + MectecChecksumHex("01B000010") + "\r"));
}

class MectecPrinter : public CPrintJobFixture<CMectecPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(20);
  }
};

std::string GraphicData() {
  std::string strData;
  for (int i = 0; i < 120; ++i) strData += static_cast<char>(i * 7);
  return strData;
}

const std::vector<std::string> MESSAGE = {
    "0090", "A " + Pad("Field1", 20) + "|" + Pad("Logo", 16), "00C0", "D HELLO|0", "graphic 0L0", "graphic data 120",
    "quantity " + QUANTITY_TEXT.substr(1),
};

TEST_F(MectecPrinter, TheQuantitySendsTheCollectedMessageAndEmptiesTheList) {
  TSettings settings;
  settings.bTrackingVersion = 2;
  const std::string strJob = SettingsRecord(settings) + TextCommand("Field1", "HELLO") +
                             GraphicCommand("Logo", GraphicData()) + QuantityCommand() + QuantityCommand();
  for (size_t cbBlock : {size_t(65536), size_t(7)}) {  // whole, and every command split between buffers
    printer.ExpectGraphics({120});
    const CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, cbBlock);
    EXPECT_TRUE(outcome.bResult);
    EXPECT_EQ(strJob.size(), outcome.cbTaken);
    std::vector<std::string> vecExpected = MESSAGE;
    // The second quantity finds the list empty.
    vecExpected.insert(vecExpected.end(), {"0090", "00C0", "quantity " + QUANTITY_TEXT.substr(1)});
    std::vector<std::string> vecEvents = printer.Events();
    vecEvents.erase(vecEvents.begin(), vecEvents.end() - std::min(vecEvents.size(), vecExpected.size()));
    EXPECT_EQ(vecExpected, vecEvents) << cbBlock;
    const std::string strSent = printer.Documents().back().strData;
    EXPECT_EQ(std::string::npos, strSent.find("CMD:")) << cbBlock;
    EXPECT_EQ(0u, strSent.find("\x02" "0090C9\r")) << cbBlock;  // the settings record was swallowed
  }
}

TEST_F(MectecPrinter, ABarcodeWithoutDataIsDroppedAndTheJobGoesOn) {
  printer.ExpectGraphics({120});
  const std::string strJob = "BARCODE_CMD:" + Pad("Code39", 30) + "\0\r\n"s + TextCommand("Field1", "HELLO") +
                             GraphicCommand("Logo", GraphicData()) + QuantityCommand() + "LABEL";
  const CSpoolerStandIn::TWriteOutcome outcome = Print(strJob, 65536);
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ(MESSAGE, printer.Events());
  EXPECT_EQ("LABEL", printer.Documents().back().strData.substr(printer.Documents().back().strData.size() - 5));
}

// Fields of a job that ended before its quantity (deleted, failed) are no part of the next job's
// message.
TEST_F(MectecPrinter, AJobEndedBeforeItsQuantityLeavesNoFieldsToTheNext) {
  EXPECT_TRUE(Print(TextCommand("Stale", "OLD"), 65536).bResult);
  EXPECT_TRUE(printer.Events().empty());
  EXPECT_TRUE(Print(TextCommand("Field1", "HELLO") + QuantityCommand(), 65536).bResult);
  EXPECT_EQ((std::vector<std::string>{"0090", "A " + Pad("Field1", 20), "00C0", "D HELLO",
                                      "quantity " + QUANTITY_TEXT.substr(1)}),
            printer.Events());
}

// A coder that stopped answering holds the job about ten seconds per acknowledgement, on a network
// port as on a serial line: there an empty read waits the whole read time-out (3000 ms).
TEST_F(MectecPrinter, AnUnansweredAcknowledgementEndsAfterAboutTenSeconds) {
  UseNetworkPort();
  printer.SwitchOff(true);
  const std::string strJob = QuantityCommand();  // the acknowledgements 09, 0C and 1B
  const TPortCost cost = PortCostOf([&] { EXPECT_EQ(strJob.size(), Print(strJob, 65536).cbTaken); });
  EXPECT_LE(cost.nReads, 3 * 4);  // four reads of three seconds reach the ten
  EXPECT_LT(cost.ullTookMs, 3 * 20000u);
}

// The coder has no status query: nothing is sent, and the block stays as it was given, 0.
TEST_F(MectecPrinter, TheCoderIsNeverAskedForItsStatus) {
  EXPECT_EQ(0, Block().nStatusCode);
  EXPECT_EQ("", printer.Received());
}

}  // namespace
