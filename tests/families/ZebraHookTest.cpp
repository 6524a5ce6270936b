// The Zebra job stream: the parse handler's commands and lengths, the RFID read-back over a fake
// port, and the data-type codes the job-information record carries for it.

#include "TVornPrinterHandlerClass.h"
#include "framed/zebra/TParseHandlerZebraHook.h"
#include "framed/zebra/ZebraReadBack.h"

#include "DriverRecords.h"
#include "TestHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Views the string's bytes as BYTE without copying, so the string must outlive the pointer.
const BYTE* Bytes(const std::string& data) { return reinterpret_cast<const BYTE*>(data.data()); }
DWORD Size(const std::string& data) { return static_cast<DWORD>(data.size()); }

std::string Marker(char chKind, const std::string& strPayload) { return DriverRecords::Marker(chKind, strPayload); }

// Registers the commands in its constructor, so every test starts from a filled command table.
struct TZebraHook : TParseHandlerZebraHook {
  TZebraHook() { RegisterCommands(); }
};

// Each row gives a command's id, its pattern bytes and the fields RegisterCommands stores for it.
// The ESC ## patterns are the driver markers, "~JA" is the cancel and "! PROGRAM" is the download.
TEST(ZebraHook, RegistersTheCancelTheDriverMarkersAndTheProgramDownload) {
  TZebraHook hook;
  struct {
    DWORD dwId;
    std::string pattern;
    DWORD dwType, dwFlags, dwFunction, dwParameter, bStore;
  } cases[] = {
      {59, "~JA", 1, 10, 1004, 1000, 1},
      {1, "\x1b##\x01", 2, 6, 2, 1, 1},
      {2, "\x1b##\x03", 2, 6, 2, 2, 1},
      {3, "\x1b##\x04", 2, 6, 3, 3, 1},
      {4, "\x1b##\x05", 2, 4, 0, 0, 0},
      {5, "\x1b##0", 1, 64, 0, 0, 0},
      {7, "! PROGRAM", 4, 9, 10, 0, 0},
  };
  for (const auto& c : cases) {
    const THookCommand* pCommand = hook.GetCommand(c.dwId);
    ASSERT_NE(nullptr, pCommand) << c.dwId;
    EXPECT_EQ(c.pattern, std::string(reinterpret_cast<const char*>(pCommand->m_abPattern), pCommand->m_nPatternLength))
        << c.dwId;
    EXPECT_EQ(c.dwType, pCommand->m_nType) << c.dwId;
    EXPECT_EQ(c.dwFlags, pCommand->m_nFlags) << c.dwId;
    EXPECT_EQ(c.dwFunction, pCommand->m_nFunction) << c.dwId;
    EXPECT_EQ(c.dwParameter, pCommand->m_nFunctionParam) << c.dwId;
    EXPECT_EQ(c.bStore, pCommand->m_bStoreData) << c.dwId;
  }
}

// A marker is 6 bytes before its payload, so a 0x10-byte payload gives 22 and "abc" gives 9. Five
// bytes are too few to know the length, so the call returns false. Bytes after a command, such as
// the trailing ^XA, are not counted, while the download spans the whole 23-byte block.
TEST(ZebraHook, CommandLengths) {
  TZebraHook hook;
  const std::string strSettings = Marker('\x01', std::string(0x10, 'x'));
  struct {
    const char* pszName;
    DWORD dwId;
    std::string data;
    bool bKnown;
    DWORD dwLength;
  } cases[] = {
      {"marker 1 before its length has come", 1, strSettings.substr(0, 5), false, 0},
      {"marker 1 with payload length 0x0010", 1, strSettings, true, 22},
      {"marker 3 without payload", 3, Marker('\x04', ""), true, 6},
      {"marker 4 with its payload", 4, Marker('\x05', "abc") + "^XA", true, 9},
      {"marker 5 is its pattern", 5, "\x1b##0^XA", true, 4},
      {"cancel is its pattern", 59, "~JA^XA^XZ", true, 3},
      {"a download takes the whole block", 7, "! PROGRAM\r\nSTART\r\nEND\r\n", true, 23},
  };
  for (const auto& c : cases) {
    DWORD dwLength = 0;
    EXPECT_EQ(c.bKnown, hook.GetCommandLength(Bytes(c.data), Size(c.data), c.dwId, dwLength)) << c.pszName;
    if (c.bKnown) {
      EXPECT_EQ(c.dwLength, dwLength) << c.pszName;
    }
  }
}

// When nothing is found, dwSkip counts the leading plain data. It is 14 up to the "~JA" further
// on, and 1 for an unregistered tilde or line command. It is 0 when the block ends in the start of
// a pattern, such as "~J" or "! PROG", and the whole length (22) for plain label data.
TEST(ZebraHook, FindsMarkersAndCommandsInJobData) {
  TZebraHook hook;
  constexpr DWORD NONE = HOOK_COMMAND_NONE;
  struct {
    const char* pszName;
    std::string data;
    bool bFound;
    DWORD dwId;
    DWORD dwSkip;
  } cases[] = {
      {"label data up to the cancel", "^XA^FDtilde^FS~JA^XZ", false, NONE, 14},
      {"the cancel", "~JA^XZ", true, 59, 0},
      {"another tilde command is printer data", "~JC^XZ", false, NONE, 1},
      {"a tilde at the end of the block", "~J", false, NONE, 0},
      {"the download", "! PROGRAM\r\nSTART\r\n", true, 7, 0},
      {"another line-mode command", "! PRINT\r\n", false, NONE, 1},
      {"the download cut by the block end", "! PROG", false, NONE, 0},
      {"status request marker", Marker('\x04', "") + "^XA", true, 3, 0},
      {"job-information record", Marker('\x03', std::string(10, '\0')), true, 2, 0},
      {"marker digit zero", "\x1b##0^XA", true, 5, 0},
      {"an escape that starts no marker", "\x1b##\x02", false, NONE, 1},
      {"plain label data", "^XA^FO50,50^FDAB^FS^XZ", false, NONE, 22},
  };
  for (const auto& c : cases) {
    DWORD dwId = 0, dwSkip = 0;
    EXPECT_EQ(c.bFound, hook.FindCommand(Bytes(c.data), Size(c.data), dwId, dwSkip)) << c.pszName;
    // dwId is checked in every case; it is HOOK_COMMAND_NONE whenever nothing is found.
    EXPECT_EQ(c.dwId, dwId) << c.pszName;
    if (!c.bFound) {
      EXPECT_EQ(c.dwSkip, dwSkip) << c.pszName;
    }
  }
}

// A read-back on a fake port whose reads deliver the queued pieces.
struct TReadBack {
  CFakeSystem system;
  TLog log;
  CRITICAL_SECTION csLog;
  std::string strText = "untouched";

  // The lock is initialised with the object and deleted in the destructor, so it stays valid
  // through every Run.
  TReadBack() { InitializeCriticalSection(&csLog); }
  ~TReadBack() { DeleteCriticalSection(&csLog); }
  void Deliver(const std::vector<std::string>& vecPieces) {
    for (const std::string& strPiece : vecPieces) system.m_dqReads.push_back({strPiece});
  }
  // Reads that fail: each one is used up by one read, so what is left counts the reads made.
  void FailReads(size_t nCount) {
    for (size_t i = 0; i < nCount; ++i) system.m_dqReads.push_back({"", ERROR_TIMEOUT});
  }
  // The bank mask picks EPC with 1, USER with 2 and TID with 4, as the cases below show.
  // awDataTypes holds one code per bank, taken in bank order.
  bool Run(SHORT nBankMask, std::array<WORD, 4> awDataTypes) {
    return ReadRfidBack(system, reinterpret_cast<HANDLE>(0x5A), nBankMask, awDataTypes, log, csLog, strText);
  }
};

// One expected output line: two spaces, the bank tag with its DATATYPE, the data, the end tag and
// CRLF. RfidText wraps such lines in RFID tags.
std::string Element(const char* pszBank, const char* pszType, const std::string& strData) {
  return std::string("  <") + pszBank + " DATATYPE=\"" + pszType + "\">" + strData + "</" + pszBank + ">\r\n";
}
std::string RfidText(const std::string& strElements) { return "<RFID>\r\n" + strElements + "</RFID>\r\n"; }

// Mask 5 asks for EPC and TID, and the codes go to them in that order. Code 128 writes HEX, and
// code 64 writes ASCII-64, the Base64 of the hex digits.
TEST(ZebraReadBack, EpcAsHexAndTidAsBase64OfItsDigits) {
  TReadBack readBack;
  readBack.Deliver({"<EPCDATA>3000AB</EPCDATA>", "<TIDDATA>e2801105</TIDDATA>", "not read"});
  ASSERT_TRUE(readBack.Run(5, {128, 64}));
  EXPECT_EQ(RfidText(Element("EPCDATA", "HEX", "3000AB") + Element("TIDDATA", "ASCII-64", "4oARBQ==")),
            readBack.strText);
  // Both requested banks came with the second read: no third read, no pause.
  EXPECT_EQ(1u, readBack.system.m_dqReads.size());
  EXPECT_TRUE(readBack.system.m_vecSleeps.empty());
}

// Without an end tag, the TID data runs to the end of what was read, so "E2" is kept.
TEST(ZebraReadBack, AnUnterminatedBankRunsToTheEndOfTheData) {
  TReadBack readBack;
  readBack.Deliver({"<EPCDATA>3000AB</EPCDATA><TIDDATA>E2"});
  ASSERT_TRUE(readBack.Run(5, {128, 128}));
  EXPECT_EQ(RfidText(Element("EPCDATA", "HEX", "3000AB") + Element("TIDDATA", "HEX", "E2")), readBack.strText);
}

// Mask 3 asks for EPC and USER. Reading goes on through the two failures until USER has begun,
// with the three pauses listed.
TEST(ZebraReadBack, WaitsWithGrowingPausesUntilEveryRequestedBankHasBegun) {
  TReadBack readBack;
  readBack.Deliver({"<EPCDATA>3000AB</EPCDATA>"});
  readBack.FailReads(2);
  readBack.Deliver({"<USERDATA>4142</USERDATA>"});
  ASSERT_TRUE(readBack.Run(3, {256, 300}));
  EXPECT_EQ((std::vector<DWORD>{200, 200, 500}), readBack.system.m_vecSleeps);
  // Codes 256 and 300 are written as NUM and UNKNOWN.
  EXPECT_EQ(RfidText(Element("EPCDATA", "NUM", "3000AB") + Element("USERDATA", "UNKNOWN", "4142")), readBack.strText);
}

// Eleven failures are queued and ten are used. The call returns false, sets ERROR_READ_FAULT and
// leaves the text as it was; SetLastError(0) ensures the error comes from this call.
TEST(ZebraReadBack, ASilentPrinterGetsTenReadsAndLeavesNoText) {
  TReadBack readBack;
  readBack.FailReads(11);
  SetLastError(0);
  EXPECT_FALSE(readBack.Run(1, {128}));
  EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());
  EXPECT_EQ("untouched", readBack.strText);
  EXPECT_EQ(1u, readBack.system.m_dqReads.size());
  // Nine gaps between ten reads give eighteen pauses. Each gap has a 200 ms pause and a second
  // pause that starts at 200 ms and then grows by 500 ms per gap.
  const std::vector<DWORD> vecPauses = {200, 200, 200, 500,  200, 1000, 200, 1500, 200, 2000,
                                        200, 2500, 200, 3000, 200, 3500, 200, 4000};
  EXPECT_EQ(vecPauses, readBack.system.m_vecSleeps);

  // Reads that answer with nothing pause alike.
  TReadBack empty;
  // Nothing is queued here, so every read returns nothing.
  EXPECT_FALSE(empty.Run(1, {128}));
  EXPECT_EQ(vecPauses, empty.system.m_vecSleeps);
}

TEST(ZebraReadBack, StopsOnce25SecondsHavePassed) {
  TReadBack readBack;
  // Every pause takes 2 s longer than asked, as a port that blocks in its reads would.
  readBack.system.m_onSleep = [&] { readBack.system.m_dwTick += 2000; };
  readBack.FailReads(12);
  // The first ten pauses asked total 6.2 s, and each takes 2 s more, which makes 26.2 s. Twelve
  // queued failures minus seven reads leave five.
  EXPECT_FALSE(readBack.Run(1, {128}));
  // The time is taken after each read, before its pauses: after the seventh read 26.2 s have passed.
  EXPECT_EQ(5u, readBack.system.m_dqReads.size());
}

// The tag and 5000 bytes come in one piece larger than the buffer. The buffer's last byte is kept
// for the terminator, so the EPC data is RFID_RECEIVE_BUFFER_SIZE - 1 minus the 9 tag bytes.
TEST(ZebraReadBack, AFullBufferEndsTheReadsAndKeepsItsLastByteAsTerminator) {
  TReadBack readBack;
  readBack.Deliver({"<EPCDATA>" + std::string(5000, 'A')});
  ASSERT_TRUE(readBack.Run(5, {128, 128}));
  const size_t cbData = RFID_RECEIVE_BUFFER_SIZE - 1 - strlen("<EPCDATA>");
  EXPECT_EQ(RfidText(Element("EPCDATA", "HEX", std::string(cbData, 'A'))), readBack.strText);
  // The TID bank never came, but nothing more fits: no further read and no pause.
  ASSERT_EQ(1u, readBack.system.m_dqReads.size());
  // 5009 is the 9-byte tag plus the 5000 bytes; what the read did not take stays queued.
  EXPECT_EQ(5009u - RFID_RECEIVE_BUFFER_SIZE, readBack.system.m_dqReads.front().strBytes.size());
  EXPECT_TRUE(readBack.system.m_vecSleeps.empty());
}

// Bank data ends at its own end tag, at the next bank's start tag or at </RFIDEND>. An end tag
// before the start tag is passed over. Banks are written EPC, USER, TID, whatever order they
// arrived in.
TEST(ZebraReadBack, WhereBankDataEndsAndHowItsTypeIsWritten) {
  struct {
    const char* pszName;
    std::string received;
    SHORT nBankMask;
    std::array<WORD, 4> awDataTypes;
    std::string strElements;
  } cases[] = {
      {"end tag", "<EPCDATA>AB</EPCDATA>xyz", 1, {128}, Element("EPCDATA", "HEX", "AB")},
      {"next start tag", "<EPCDATA>AB<USERDATA>CD</USERDATA>", 3, {128, 256},
       Element("EPCDATA", "HEX", "AB") + Element("USERDATA", "NUM", "CD")},
      {"the closing tag of the whole report", "<TIDDATA>AB</RFIDEND>", 4, {128}, Element("TIDDATA", "HEX", "AB")},
      {"an end tag in front of the start tag", "</EPCDATA>x<EPCDATA>AB</EPCDATA>", 1, {128},
       Element("EPCDATA", "HEX", "AB")},
      {"banks in bank order", "<TIDDATA>T</TIDDATA><USERDATA>U</USERDATA><EPCDATA>E</EPCDATA>", 7, {128, 256, 300},
       Element("EPCDATA", "HEX", "E") + Element("USERDATA", "NUM", "U") + Element("TIDDATA", "UNKNOWN", "T")},
      {"a bank outside the mask takes the code of its rank", "<TIDDATA>T</TIDDATA>", 1, {256},
       Element("TIDDATA", "NUM", "T")},
      {"ASCII-64 drops an odd last digit", "<EPCDATA>e2801</EPCDATA>", 1, {64}, Element("EPCDATA", "ASCII-64", "4oA=")},
      {"ASCII-64 of no digits", "<EPCDATA></EPCDATA>", 1, {64}, Element("EPCDATA", "ASCII-64", "")},
      {"type code 0", "<EPCDATA>AB</EPCDATA>", 1, {0}, Element("EPCDATA", "UNKNOWN", "AB")},
      {"no bank", "<RFIDEND>", 1, {128}, ""},
  };
  // With no bank found, the RFID tags are still written, around no elements.
  for (const auto& c : cases)
    EXPECT_EQ(RfidText(c.strElements), BuildRfidText(c.received, c.nBankMask, c.awDataTypes)) << c.pszName;
}

// A handler whose job-information record can be stored directly under a given tracking version.
class TTrackingHandler : public TVornPrinterHandlerClass {
public:
  using TVornPrinterHandlerClass::TVornPrinterHandlerClass;
  // Sets the tracking version before storing, because which codes are kept depends on it, then
  // returns all four stored data-type codes.
  std::vector<WORD> Store(WORD wTrackingVersion, const std::string& strRecord) {
    m_wJobTrackingVersion = wTrackingVersion;
    StoreJobInformationRecord(Bytes(strRecord), Size(strRecord));
    return {std::begin(m_awTrackingDataTypes), std::end(m_awTrackingDataTypes)};
  }
  SHORT TrackingFlag() const { return m_nTrackingFlag; }
};

// A record built with flag 5 and four codes yields those codes under versions 3 and 4, and zeros
// under version 2.
TEST(ZebraReadBack, TheJobInformationRecordCarriesTheDataTypesInVersionsThreeAndFour) {
  TTestHandler<TTrackingHandler> test(0);
  TTrackingHandler& handler = *test.pHandler;
  const std::string strFull = DriverRecords::JobInformationRecord3(0, 0, 5, {128, 64, 256, 0});
  const std::vector<WORD> vecTypes = {128, 64, 256, 0}, vecNone = {0, 0, 0, 0};
  EXPECT_EQ(vecTypes, handler.Store(3, strFull));
  EXPECT_EQ(5, handler.TrackingFlag());
  EXPECT_EQ(vecTypes, handler.Store(4, strFull));
  EXPECT_EQ(vecNone, handler.Store(2, strFull));

  // A record that ends inside the codes stores none, and forgets those of the record before.
  handler.Store(3, strFull);
  EXPECT_EQ(vecNone, handler.Store(3, strFull.substr(0, 22)));
  EXPECT_EQ(5, handler.TrackingFlag());
}

}  // namespace
