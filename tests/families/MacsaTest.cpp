// Macsa coders: the message name and the status record at unit level, and a simulated coder behind
// the real DLL for the status query and the message-file transfer.
#include "DriverRecords.h"
#include "FamilyTestHelpers.h"
#include "MacsaPrinter.h"
#include "PrintJobFixture.h"
#include "StatusApplication.h"
#include "TestHandler.h"
#include "direct/macsa/TMacsaPrinterHandlerClass.h"
#include "direct/macsa/TParseHandlerMacsa.h"

#include <cstring>

namespace {

using namespace DriverRecords;
using namespace std::string_literals;

TEST(MacsaMessageName, TheDocumentNameBecomesAnXmlNameOfAtMostSixteenCharacters) {
  const struct {
    std::string strDocument, strName;
  } cases[] = {
      {"Label Job.TXT", "label job.xml\0"s},        // cut at the '.', with its zero: 14 bytes
      {"WEEKLYPALLETS_42.prn", "weeklypallet.xml"},  // 12 characters and ".xml": no zero
      {"a/b:c", "abc.xml\0"s},
      {"\\/%:*?\"<>|X", "x.xml\0"s},
      {"", ".xml\0"s},
      {"my.label.v2", "my.xml\0"s},
      {"\xC4" "BC", "\xC4" "bc.xml\0"s},  // only ASCII letters are lowered
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.strName, TMacsaPrinterHandlerClass::MakeMessageFileName(c.strDocument)) << c.strDocument;
}

// A status reply: 14 bytes of head from STX on, then the record.
std::string StatusReply(WORD wError, BYTE nState, DWORD dwBits = 0, size_t cbReply = 58) {
  std::string strReply(58, '\0');
  strReply[0] = '\x02';
  strReply[14 + 15] = static_cast<char>(nState);
  memcpy(&strReply[14 + 24], &wError, 2);
  memcpy(&strReply[14 + 40], &dwBits, 4);
  strReply.resize(cbReply);
  return strReply;
}

TEST(MacsaStatus, TheErrorCodeAndStateGiveTheFirstStatusNumber) {
  const struct {
    WORD wError;
    BYTE nState;
    DWORD dwBits;
    size_t cbReply;
    SHORT nFirst;
  } cases[] = {
      {0, 0, 0, 58, 1001},     {0, 2, 0, 58, 1003},      {0, 3, 0, 58, 1004},
      {0, 4, 0, 58, 10002},    // a state no table lists is the unknown error
      {2120, 0, 0x18, 58, 104}, {2120, 0, 0x01, 58, 101}, {2120, 0, 0x80000000, 58, 132},
      {2120, 0, 0, 58, 100},
      {2120, 0, 0x18, 53, 100},  // the bit field lies beyond a reply of 53 bytes
      {3086, 0, 0, 58, 120},   {65535, 0, 0, 58, 10002},
      {7, 2, 0, 58, 10002},    // so is an error code no table lists
  };
  for (const auto& c : cases) {
    TPrinterStatus status{};
    status.anNativeCodes[0] = 555;
    EXPECT_TRUE(TMacsaPrinterHandlerClass::DecodeStatus(StatusReply(c.wError, c.nState, c.dwBits, c.cbReply), status));
    EXPECT_EQ(c.nFirst, status.anNativeCodes[0]) << c.wError << " " << int(c.nState);
    EXPECT_EQ(c.nFirst, status.nStatusCode) << c.wError;
  }
  TPrinterStatus status{};
  EXPECT_TRUE(TMacsaPrinterHandlerClass::DecodeStatus("\x02short", status));  // nothing read past the reply
  EXPECT_EQ(1001, status.nStatusCode);
  // Bytes that do not start with STX are no status frame: the block stays as it was.
  EXPECT_FALSE(TMacsaPrinterHandlerClass::DecodeStatus(std::string(53, 'A'), status));
  EXPECT_EQ(1001, status.nStatusCode);
}

// A status transfer step that reads no status frame counts as failed, as one without a reply.
TEST(MacsaTransfer, AStatusReplyThatIsNoFrameShows10001) {
  TTestHandler<TMacsaPrinterHandlerClass> test(35);
  DWORD dwHandled = 0;
  test.pHandler->OnCallFunction(0, 2, 0, nullptr, &dwHandled);  // a message file follows
  test.pSystem->m_dqReads = {{std::string(53, 'A')}};
  BYTE abData[16] = {};
  DWORD cbWritten = 0;
  EXPECT_TRUE(test.pHandler->SendToPrinter(abData, sizeof(abData), &cbWritten, 10, 10, nullptr));  // start
  EXPECT_TRUE(test.pHandler->SendToPrinter(abData, sizeof(abData), &cbWritten, 10, 10, nullptr));  // status
  EXPECT_EQ(std::string("\x02\x02p\x00\x03", 5), test.pSystem->m_strWritten);
  TPrinterStatus status{};
  DWORD dwResult = 0;
  test.pHandler->RequestStatus(&status, 35, nullptr, 0, &dwResult);
  EXPECT_EQ(10001, status.nStatusCode);
  EXPECT_EQ(10001, status.anNativeCodes[0]);
}

// The status query through the real DLL on a coder that answers the status request with the
// bytes of each case: the block's code ("QVMGetStatus") and the report's overall status.
class MacsaReply : public CPrintJobFixture<CSimulatedPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(35);
  }
};

TEST_F(MacsaReply, OnlyAStatusFrameCountsAndAnUnlistedErrorIsTheUnknownError) {
  const struct {
    const char* pszName;
    std::string strReply;
    LONG nCode;
    const wchar_t* pszOverall;
  } cases[] = {
      {"53 bytes of 'A'", std::string(53, 'A'), STATUS_CODE_NO_ANSWER, L"error"},
      {"a record behind a zero byte", StatusReply(0, 1).replace(0, 1, 1, '\0'), STATUS_CODE_NO_ANSWER, L"error"},
      {"error code 7", StatusReply(7, 0), 10002, L"error"},
      {"state 4", StatusReply(0, 4), 10002, L"error"},
      {"error code 65535", StatusReply(65535, 0), 10002, L"error"},
      // The healthy codes are reported as they are.
      {"state 1", StatusReply(0, 1), 1002, L"error"},
  };
  for (const auto& c : cases) {
    printer.Answer(std::string("\x02\x02p\x00\x03", 5), CSimulatedPrinter::Whole(c.strReply));
    EXPECT_EQ(c.nCode, Block().nStatusCode) << c.pszName;
    EXPECT_EQ(c.pszOverall, OverallStatus(spooler, hPort, FULL_STATUS)) << c.pszName;
  }
}

TEST(MacsaParseHandler, CommandDataEndsBeforeTheNextEscape) {
  TParseHandlerMacsa parser;
  const std::string strData = std::string(40, 'x') + "\x1b" + std::string(59, 'y');
  DWORD dwLength = 0;
  EXPECT_TRUE(parser.GetDataLength(reinterpret_cast<const BYTE*>(strData.data()), 100, 0, dwLength));
  EXPECT_EQ(40u, dwLength);
}

class MacsaPrinter : public CPrintJobFixture<CMacsaPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture::SetUp();
    UseLanguage(35);
  }

  // A job whose file follows the driver's job-information marker.
  static std::string FileMarker() { return JobInformationRecord(1, 1, 0); }
  static std::string Settings(WORD wMode, WORD wFlags) {
    TSettings settings;
    settings.bTrackingVersion = 2;  // the record is kept, and with it its mode and flags
    settings.wMode = wMode;
    settings.wFlags = wFlags;
    settings.wCheckType = 5;  // the end of the job asks for the status the transfer reports
    return SettingsRecord(settings);
  }
  static std::string File(size_t cbSize) {
    std::string strFile;
    for (size_t i = 0; strFile.size() < cbSize; ++i) strFile += static_cast<char>('a' + i % 26);
    return strFile;
  }

  // Starts a job named "Label Job.TXT" whose size the spooler gives as dwSize.
  DWORD StartNamedJob(DWORD dwSize) {
    const DWORD dwJobId = m_dwNextJob++;
    TModelJob job{dwJobId, L"Label Job.TXT", 0, {}, {}};
    job.dwSize = dwSize;
    spooler.Model().AddJob(strPrinter, job);
    EXPECT_TRUE(spooler.StartDoc(hPort, strPrinter, dwJobId, L"Label Job.TXT"));
    return dwJobId;
  }

  std::vector<std::string> Transfer(const std::vector<std::string>& vecMiddle) {
    std::vector<std::string> vecEvents = {"status", "header label job.xml\\0 " + std::to_string(m_cbFile)};
    vecEvents.insert(vecEvents.end(), vecMiddle.begin(), vecMiddle.end());
    vecEvents.push_back("end");
    return vecEvents;
  }
  size_t m_cbFile = 0;
};

TEST_F(MacsaPrinter, TheStatusRecordFillsTheBlock) {
  CMacsaPrinter::TStatusRecord record;
  record.nState = 2;
  record.adwLevels[0] = 0x00010064;  // slot 5 keeps the low 16 bits
  record.adwLevels[1] = 50;
  record.adwLevels[2] = 75;
  record.adwLevels[3] = 25;
  printer.SetStatus(record);
  TPrinterStatus status = Block();
  EXPECT_EQ(1003, status.nStatusCode);
  EXPECT_EQ(1003, status.anNativeCodes[0]);
  EXPECT_EQ(100, status.awLevels[5]);
  EXPECT_EQ(50, status.awLevels[4]);
  EXPECT_EQ(75, status.awLevels[6]);
  EXPECT_EQ(25, status.awLevels[7]);

  record.wError = 2120;
  record.dwBits = 0x18;
  printer.SetStatus(record);
  EXPECT_EQ(104, Block().nStatusCode);
  printer.SetStatusReplyLength(53);  // too short for the bit field
  EXPECT_EQ(100, Block().nStatusCode);
}

TEST_F(MacsaPrinter, AFileOfOneBufferGoesOutInAcknowledgedBlocks) {
  m_cbFile = 5000;
  StartNamedJob(0);  // no size: the file is the buffer that follows the marker
  const std::string strJob = FileMarker() + File(5000);
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ(Transfer({"data 2048", "ack", "data 2048", "ack", "data 904", "ack"}), printer.Events());
}

TEST_F(MacsaPrinter, ABlockThatSpansBuffersIsAcknowledgedOnceWhole) {
  const struct {
    std::vector<size_t> vecBuffers;
    std::vector<std::string> vecMiddle;
  } cases[] = {
      {{3000, 3000}, {"data 2048", "ack", "data 952", "data 1096", "ack", "data 1904", "ack"}},
      // A buffer shorter than the block's rest: the rest waits for the next one.
      {{3000, 500, 2500}, {"data 2048", "ack", "data 952", "data 500", "data 596", "ack", "data 1904", "ack"}},
  };
  m_cbFile = 6000;
  const std::string strFile = File(6000);
  for (const auto& c : cases) {
    printer.ClearEvents();
    StartNamedJob(3012);  // the size counts from the first buffer of 3000 bytes on
    EXPECT_TRUE(spooler.Write(hPort, FileMarker()).bResult);
    // The spooler offers each buffer again from its first untaken byte until all of it is taken.
    size_t nOffset = 0;
    for (size_t cbBuffer : c.vecBuffers) {
      const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strFile.substr(nOffset, cbBuffer));
      EXPECT_TRUE(outcome.bResult);
      EXPECT_EQ(cbBuffer, outcome.cbTaken);
      nOffset += cbBuffer;
    }
    EXPECT_TRUE(spooler.EndDoc(hPort));
    EXPECT_EQ(Transfer(c.vecMiddle), printer.Events()) << c.vecBuffers.size();
    EXPECT_EQ(strFile, printer.Documents().back().strData.substr(5 + 27, 6000));
  }
}

using MacsaStatusApplication = CStatusApplicationPrinter<MacsaPrinter>;

TEST_F(MacsaStatusApplication, SettingsMode1SelectsTheMessageSetsTheClockAndRepeatsABusyFinalCommand) {
  CStatusApplication application(strPrinter.c_str());
  m_cbFile = 100;
  printer.QueueFinalResults({2120});
  SYSTEMTIME before{};
  GetLocalTime(&before);
  StartNamedJob(0);
  const std::string strJob = Settings(1, 0) + FileMarker() + File(100);
  const CSpoolerStandIn::TWriteOutcome busy = spooler.Write(hPort, strJob);
  EXPECT_FALSE(busy.bResult);  // the coder was busy: the spooler offers the data again
  const CSpoolerStandIn::TWriteOutcome done = spooler.Write(hPort, strJob.substr(busy.cbTaken));
  EXPECT_TRUE(done.bResult);
  EXPECT_EQ(strJob.size(), busy.cbTaken + done.cbTaken);
  EXPECT_TRUE(spooler.EndDoc(hPort));

  std::vector<std::string> vecEvents = printer.Events();
  ASSERT_EQ(9u, vecEvents.size());
  const std::string strClock = vecEvents[6];
  vecEvents[6] = "clock";
  EXPECT_EQ(Transfer({"data 100", "ack"}), std::vector<std::string>(vecEvents.begin(), vecEvents.begin() + 5));
  EXPECT_EQ((std::vector<std::string>{"select label job.xml\\0", "clock", "final label job.xml\\0",
                                      "final label job.xml\\0"}),
            std::vector<std::string>(vecEvents.begin() + 5, vecEvents.end()));
  // The coder's clock is the local time.
  const std::string strDate = std::to_string(before.wDay) + "." + std::to_string(before.wMonth) + "." +
                              std::to_string(before.wYear) + " ";
  EXPECT_EQ(strDate, strClock.substr(6, strDate.size())) << strClock;
  // The busy coder shows 104 in the status the transfer reports.
  EXPECT_EQ(104, application.Slot().nStatusCode);
}

TEST_F(MacsaStatusApplication, AFailedWriteEndsTheTransferAndShows10001) {
  CStatusApplication application(strPrinter.c_str());
  printer.FailNextWrites(2, ERROR_GEN_FAILURE);  // the status request and the header
  StartNamedJob(0);
  const std::string strJob = Settings(0, 0) + FileMarker() + File(100);
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob);
  EXPECT_FALSE(outcome.bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(printer.Events().empty());
  EXPECT_EQ(10001, application.Slot().nStatusCode);
}

TEST_F(MacsaPrinter, DirectModePassesTheFramesAndSelectsAnotherLoadedMessage) {
  printer.SetLoadedMessage("other.xml");
  const std::string strCommand = "\x02\x04" "A\x01\x03\x00" "abc\x03"s;  // L = 3: 10 bytes
  const std::string strStatus = "\x02\x04p\x01\x00\x00\x03"s;
  const std::string strJob = Settings(0, 2) + FileMarker() + "PLAIN" + strCommand + strStatus + "TAIL-DATA";
  StartNamedJob(0);
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, strJob);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(outcome.bResult);
  EXPECT_EQ(strJob.size(), outcome.cbTaken);
  EXPECT_EQ((std::vector<std::string>{"command 10", "direct status", "select label job.xml\\0", "clock",
                                      "final label job.xml\\0", "direct status"}),
            [&] {
              std::vector<std::string> vecEvents = printer.Events();
              for (std::string& strEvent : vecEvents)
                if (strEvent.rfind("clock", 0) == 0) strEvent = "clock";
              return vecEvents;
            }());
  const std::string strSent = printer.Documents().back().strData;
  EXPECT_EQ(0u, strSent.find("PLAIN" + strCommand + strStatus)) << strSent;
  EXPECT_NE(std::string::npos, strSent.find("TAIL-DATA"));
}

// A file that ends in an escape, which could have begun a driver marker: the escape goes out at the
// job's end, through a transfer of its own. That transfer ends with the job: the next job, in
// direct mode, passes its data as the driver sent them.
TEST_F(MacsaPrinter, ATransferTheJobsEndStartedEndsWithTheJob) {
  StartNamedJob(0);
  EXPECT_TRUE(spooler.Write(hPort, FileMarker() + File(100) + "\x1b").bResult);
  EXPECT_TRUE(spooler.EndDoc(hPort));
  printer.ClearEvents();

  StartNamedJob(0);
  const CSpoolerStandIn::TWriteOutcome outcome = spooler.Write(hPort, Settings(0, 2) + FileMarker() + "PLAIN");
  EXPECT_TRUE(spooler.EndDoc(hPort));
  EXPECT_TRUE(outcome.bResult);
  EXPECT_TRUE(printer.Events().empty());
  EXPECT_EQ("PLAIN", printer.Documents().back().strData);
}

TEST_F(MacsaPrinter, TheEndMarkerReturnsToPlainSending) {
  const std::string strJob = FileMarker() + Marker('\x05', "") + "PLAIN LABEL";
  EXPECT_TRUE(Print(strJob, 65536).bResult);
  EXPECT_TRUE(printer.Events().empty());
  EXPECT_EQ("PLAIN LABEL", printer.Documents().back().strData);
}

}  // namespace
