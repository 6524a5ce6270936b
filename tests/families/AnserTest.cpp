// Anser ink-jet printers: the frame reader and reply parsing at unit level, and a simulated printer
// behind the real DLL for the status and for jobs of ready-made frames.

#include "AnserPrinter.h"
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "PrintJobFixture.h"
#include "PrinterStatus.h"
#include "framed/anser/CAnserCommandSenders.h"

#include <cstring>

namespace {

// Builds the low nSize bytes of dwValue, most significant first; the loop tests i-- > 0 so the
// unsigned index stops after 0 instead of wrapping. Example: BigEndian(120, 4) gives 00 00 00 78.
std::string BigEndian(DWORD dwValue, size_t nSize) {
  std::string strBytes;
  for (size_t i = nSize; i-- > 0;) strBytes += static_cast<char>(dwValue >> (8 * i));
  return strBytes;
}

// A frame around its data (01, the command code, the rest); nExtraLength skews the length field.
std::string Frame(const std::string& strData, int nExtraLength = 0) {
  // Layout: four zero bytes, a two-byte length of data size + 4 + nExtraLength, a zero byte, 0x64,
  // a two-byte data size, then the data, so ten header bytes. Example: the four alarm bytes give a
  // length field of 8 and a size field of 4.
  return std::string(4, '\0') + BigEndian(static_cast<DWORD>(strData.size() + 4 + nExtraLength), 2) +
         std::string(1, '\0') + "\x64" + BigEndian(static_cast<DWORD>(strData.size()), 2) + strData;
}

// The reader state is passed as a plain int; when pstrFrame is given, it receives the frame the
// reader picked out.
bool Recognises(const std::string& strData, EAnser_CS eState, std::string* pstrFrame = nullptr) {
  return ReaderRecognises<CAnserResponseReader>(strData, static_cast<int>(eState), pstrFrame);
}

// Leading bytes before the frame are skipped, a frame cut by one byte is not taken, and a frame
// only counts for the query state whose command it carries.
TEST(AnserReader, FindsTheFrameThatAnswersTheQuery) {
  const std::string strAlarm = Frame(std::string("\x01\x7F\x02\x00", 4));
  std::string strFrame;
  EXPECT_TRUE(Recognises("garbage" + strAlarm, EAnser_CS::PrinterAlarmStatus, &strFrame));
  EXPECT_EQ(strAlarm, strFrame);
  EXPECT_FALSE(Recognises(strAlarm.substr(0, strAlarm.size() - 1), EAnser_CS::PrinterAlarmStatus));
  EXPECT_FALSE(Recognises(strAlarm, EAnser_CS::PrinterInformation));

  // Byte 2 of the 557-byte ink record picks the head, so value 1 answers the head-2 query and not
  // the head-1 one.
  std::string strInk(557, '\0');
  strInk[0] = 1;
  strInk[1] = static_cast<char>(0x86);
  strInk[2] = 1;  // head 2
  EXPECT_TRUE(Recognises(Frame(strInk), EAnser_CS::InkInformation_Head2));
  EXPECT_FALSE(Recognises(Frame(strInk), EAnser_CS::InkInformation_Head1));
}

// Each call gets a fresh zeroed status and counters, so no parse sees state left by an earlier
// one; only the result is kept.
TStatusResult Parse(CAnserCommandSender&& sender, const std::string& strFrame) {
  TStatusResult result;
  TPrinterStatus status{};
  DWORD dwWord = 0, dwCall = 0, dwCheck = 0;
  TStatusQueryContext context{0, &dwWord, &status, &dwCall, &dwCheck, &result};
  TAnserStatusResult data;
  sender.ParseResponse(strFrame, context, data);
  return result;
}

TEST(AnserReplies, AlarmsAndPrintingStatus) {
  const struct {
    BYTE byFirst, bySecond;
    std::vector<EStatusID> vecIDs;
  } alarms[] = {{2, 2, {OutOfInk}}, {0, 1, {InkLow}}, {12, 0, {UnknownError}}, {1, 6, {InkLow, NoInkCartridge}}};
  // Every alarm pair must leave the operation state online, whatever status IDs it adds.
  for (const auto& c : alarms) {
    const TStatusResult result = Parse(CAnserCommandSenderPrinterAlarmStatus(),
                                       Frame(std::string("\x01\x7F", 2) + char(c.byFirst) + char(c.bySecond)));
    std::vector<EStatusID> vecIDs;
    for (const TStatusEntry& entry : result.m_vecStatus) vecIDs.push_back(entry.m_eID);
    EXPECT_EQ(c.vecIDs, vecIDs) << int(c.byFirst) << "," << int(c.bySecond);
    EXPECT_EQ(OPERATION_ONLINE, result.m_eOperationState);
  }

  // One line: 68 bytes of record behind the count, so the length field is 75; a length of 76 is
  // not a whole set of records.
  std::string strLine = std::string("\x01\x45\x01", 3) + std::string(68, '\0');
  // The 19-byte offset in the data is 29 bytes into the frame once Frame's ten header bytes are
  // added; the count 120 is written there as four big-endian bytes.
  strLine.replace(29 - 10, 4, BigEndian(120, 4));
  EXPECT_EQ(OPERATION_PRINTING, Parse(CAnserCommandSenderGetPrintingStatus(), Frame(strLine)).m_eOperationState);
  EXPECT_EQ(120, Parse(CAnserCommandSenderGetPrintingStatus(), Frame(strLine)).GetValue(BatchPrintCount).m_value.m_nValue);
  // An extra length byte (76) breaks the record set, so the reply is not read as printing and the
  // state stays online.
  EXPECT_EQ(OPERATION_ONLINE, Parse(CAnserCommandSenderGetPrintingStatus(), Frame(strLine, 1)).m_eOperationState);
}

class AnserPrinter : public CPrintJobFixture<CAnserPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    // The language number is set only after the base SetUp has run.
    UseLanguage(96);
  }
};

TEST_F(AnserPrinter, TheStatusCarriesTheJobAndTheInkLevels) {
  const TPrinterStatus status = Block();
  EXPECT_EQ(0, status.nStatusCode);  // online
  EXPECT_STREQ("MSG-0042", status.szJobName);
  EXPECT_EQ(10064, status.awLevels[7]);
  EXPECT_EQ(10030, status.awLevels[6]);

  // The request rides in the value name; the 65536-byte output is read as a NUL-terminated wide
  // string.
  CSpoolerStandIn::TDataAnswer report =
      spooler.GetPrinterData(hPort, LR"(QVMGetJSON{"version":1,"responseType":"status3"})", 1 << 16);
  const std::wstring strReport(reinterpret_cast<const wchar_t*>(report.strOutput.c_str()));
  for (const wchar_t* pszExpected : {L"\"A1 2.4.0.17\"", L"\"ANSER-INK - BLACK-S\"", L"410"})
    EXPECT_NE(std::wstring::npos, strReport.find(pszExpected)) << pszExpected;
}

TEST_F(AnserPrinter, JobFramesGoOneByOneAndARefusalFailsTheJob) {
  const std::string strSelect = Frame(std::string("\x01\x20\x02\x01", 4) + "MSG-7");
  const std::string strPrint = Frame(std::string("\x01\x20\x02\x05", 4));
  EXPECT_TRUE(Print(strSelect + strPrint, 65536).bResult);
  // Each frame of the job reaches the printer as a frame of its own, in job order.
  EXPECT_EQ((std::vector<std::string>{strSelect, strPrint}), printer.JobFrames());

  printer.RefuseJobFrames({5, 9});
  const TJobRun run = RunJob(strSelect + strPrint);
  EXPECT_FALSE(run.outcome.bResult);
  // The first job left two frames, so a count of three means the second job's select frame was
  // refused and its print frame was never sent; the job text joins both error texts.
  EXPECT_EQ(3u, printer.JobFrames().size());  // the frame after the refused one is never sent
  EXPECT_EQ(L"Error - Ink is not ready, Checksum error", LastJobText(run.dwJobId));
}

}  // namespace
