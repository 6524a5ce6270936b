// A job's write that fails tells the spooler why, through the real DLL and each family's simulated
// printer: 29 (a write fault) when the printer refused the job's data, a write to it failed or the
// family found a printer error, 30 (a read fault) when the printer did not answer in time. The
// spooler's thread carries an error of its own into every write, which must never pass for the
// reason; the errors the monitor's own calls leave on the way (122 from reading the job to set its
// text) must not either.

#include "ClarityPrinter.h"
#include "DriverRecords.h"
#include "KeyencePrinter.h"
#include "LinxPrinter.h"
#include "MacsaPrinter.h"
#include "MperiaPrinter.h"
#include "PrintJobFixture.h"
#include "UltimatePrinter.h"
#include "WeberBluhmPrinter.h"
#include "framed/linx/CLinxCommandSenders.h"

#include <string>
#include <vector>

namespace {

using namespace DriverRecords;
using namespace std::string_literals;

// What the spooler's own calls leave on its thread before it writes.
constexpr DWORD CARRIED_ERROR = ERROR_INSUFFICIENT_BUFFER;

// One way a family's write fails: what the printer is told, the job that meets it, and the error
// the failed write must report.
template <class TPrinter>
struct TFailure {
  const char* pszWhat;
  void (*pfnScript)(TPrinter&);
  std::string strJob;
  DWORD dwError;
};

std::string Settings(WORD wMode, WORD wFlags) {
  TSettings settings;
  settings.bTrackingVersion = 2;  // the record is kept, and with it its mode and flags
  settings.wMode = wMode;
  settings.wFlags = wFlags;
  return SettingsRecord(settings);
}

// The rows: each family's printer and the failures it can show. The cases of a family run one
// after the other on one printer, each job after the last, so each script sets all it relies on.

struct Mperia {
  static constexpr const char* NAME = "Mperia";
  using TPrinter = CMperiaPrinter;
  static constexpr DWORD LANGUAGE = 55;
  static std::vector<TFailure<TPrinter>> Failures() {
    // Without a settings record only the import of each message is checked.
    const std::string strJob = "<request>\r\n  <loadMessage name='Label7'/>\r\n</request>\r\nMORE";
    return {
        {"the message is rejected", [](TPrinter& printer) { printer.SetMessageVerdict("0", "1"); }, strJob,
         ERROR_WRITE_FAULT},
        {"the read for the verdict fails",
         [](TPrinter& printer) {
           printer.SetMessageVerdict("1", "1");
           printer.FailNextReads(1, ERROR_GEN_FAILURE);
         },
         strJob, ERROR_READ_FAULT},
    };
  }
};

struct WeberBluhm {
  static constexpr const char* NAME = "WeberBluhm";
  using TPrinter = CWeberBluhmPrinter;
  static constexpr DWORD LANGUAGE = 49;
  static std::vector<TFailure<TPrinter>> Failures() {
    const std::string strExecute = "LABEL\x1b" "EX----;\rMORE";
    return {
        {"an error record answers the command", [](TPrinter& printer) { printer.SetCommandAnswer("\x02xE4\x03"); },
         strExecute, ERROR_WRITE_FAULT},
        {"the read for the answer fails",
         [](TPrinter& printer) {
           printer.SetCommandAnswer("Ok\r");
           printer.FailNextReads(1, ERROR_GEN_FAILURE);
         },
         strExecute, ERROR_READ_FAULT},
        // The format command at the job's start is waited for two seconds.
        {"the format command is not answered in time", [](TPrinter& printer) { printer.SetFormatAnswer(""); },
         "\x1b*WFLABEL7\rDATA", ERROR_READ_FAULT},
    };
  }
};

struct Linx {
  static constexpr const char* NAME = "Linx";
  using TPrinter = CLinxPrinter;
  static constexpr DWORD LANGUAGE = 50;
  static std::string SelectMessage(const std::string& strName) {
    std::string strData = strName;
    strData.resize(18, '\0');
    return BuildLinxFrame(0x1E, strData);
  }
  // The job-information record starts the job protocol; the settings flag 2 turns it off.
  static std::string Job(const std::string& strSettings) {
    return strSettings + JobInformationRecord(1, 1, 0) + SelectMessage("Labels") + StatusRequestMarker();
  }
  static std::vector<TFailure<TPrinter>> Failures() {
    return {
        // First, while no settings record has switched the protocol off: the current message is
        // asked before anything else is read.
        {"the read at the job's start fails", [](TPrinter& printer) { printer.FailNextReads(1, ERROR_GEN_FAILURE); },
         Job(""), ERROR_READ_FAULT},
        {"the coder refuses to stop printing",
         [](TPrinter& printer) {
           printer.SetCurrentMessage("Labels");
           printer.Refuse(CLinxPrinter::COMMAND_STOP_PRINTING, 0, 20);
         },
         Job(Settings(0, 0)), ERROR_WRITE_FAULT},
        {"the coder refuses the job's command",
         [](TPrinter& printer) {
           printer.Accept(CLinxPrinter::COMMAND_STOP_PRINTING);
           printer.SetCurrentMessage("OTHER");
           printer.Refuse(0x1E, 20, 23);
         },
         Job(Settings(0, 0)), ERROR_WRITE_FAULT},
        {"the read for the command's reply fails",
         [](TPrinter& printer) {
           printer.Accept(0x1E);
           printer.FailNextReads(1, ERROR_GEN_FAILURE);
         },
         Job(Settings(0, 2)), ERROR_READ_FAULT},
    };
  }
};

struct Clarity {
  static constexpr const char* NAME = "Clarity";
  using TPrinter = CClarityPrinter;
  static constexpr DWORD LANGUAGE = 41;
  static std::vector<TFailure<TPrinter>> Failures() {
    // A job request (a frame that asks for an answer), then the acknowledgement whose answer is
    // awaited; the item list the job names, which the printer is asked for first.
    const std::string strFrames =
        CClarityPrinter::Frame(0x13, "\x10\x50\x09\0\0\0one"s) + CClarityPrinter::Frame(0x17, "") + "LABEL";
    const std::string strItems = "\x1b##\x10\x04\0Logo"s + "LABEL";
    return {
        {"the printer refuses the job's frame", [](TPrinter& printer) { printer.SetRefuseJob(true); },
         Settings(0, 2) + strFrames, ERROR_WRITE_FAULT},
        {"the item-list request cannot be written",
         [](TPrinter& printer) {
           printer.SetRefuseJob(false);
           printer.FailNextWrites(1, ERROR_GEN_FAILURE);
         },
         Settings(0, 2) + strItems, ERROR_WRITE_FAULT},
        {"the read for the item list fails", [](TPrinter& printer) { printer.FailNextReads(1, ERROR_GEN_FAILURE); },
         Settings(0, 2) + strItems, ERROR_READ_FAULT},
    };
  }
};

struct Keyence {
  static constexpr const char* NAME = "Keyence";
  using TPrinter = CKeyencePrinter;
  static constexpr DWORD LANGUAGE = 71;
  static std::vector<TFailure<TPrinter>> Failures() {
    return {{"the coder refuses a command", [](TPrinter& printer) { printer.Refuse("BC", 3); }, "AB1\rBC2\rCD3\r",
             ERROR_WRITE_FAULT}};
  }
};

struct Ultimate {
  static constexpr const char* NAME = "Ultimate";
  using TPrinter = CUltimatePrinter;
  static constexpr DWORD LANGUAGE = 74;
  static std::vector<TFailure<TPrinter>> Failures() {
    return {{"the marker refuses a line", [](TPrinter& printer) { printer.RefuseLine(1, "A029"); },
             "A();\r\nB();\r\nC();\r\n", ERROR_WRITE_FAULT}};
  }
};

struct Macsa {
  static constexpr const char* NAME = "Macsa";
  using TPrinter = CMacsaPrinter;
  static constexpr DWORD LANGUAGE = 35;
  static std::vector<TFailure<TPrinter>> Failures() {
    // Mode 1 ends the message's transfer with the final command, which the coder answers with a
    // result of its own.
    return {{"the coder refuses the final command", [](TPrinter& printer) { printer.QueueFinalResults({7}); },
             Settings(1, 0) + JobInformationRecord(1, 1, 0) + std::string(100, 'm'), ERROR_WRITE_FAULT}};
  }
};

template <class TFamily>
class FailedWrite : public CPrintJobFixture<typename TFamily::TPrinter> {
protected:
  void SetUp() override {
    CPrintJobFixture<typename TFamily::TPrinter>::SetUp();
    this->UseLanguage(TFamily::LANGUAGE);
    this->spooler.CarryErrorIntoWrites(CARRIED_ERROR);
  }
};

struct FamilyName {
  template <class TFamily>
  static std::string GetName(int) {
    return TFamily::NAME;
  }
};

using Families = ::testing::Types<Mperia, WeberBluhm, Linx, Clarity, Keyence, Ultimate, Macsa>;
TYPED_TEST_SUITE(FailedWrite, Families, FamilyName);

// The spooler offers the rest of a failed job again: an offer that fails then says the same.
TYPED_TEST(FailedWrite, SaysWhyAndSoDoesEveryLaterOfferThatFails) {
  for (const auto& failure : TypeParam::Failures()) {
    failure.pfnScript(this->printer);
    ASSERT_TRUE(this->StartJob()) << failure.pszWhat;
    const CSpoolerStandIn::TWriteOutcome outcome = this->spooler.Write(this->hPort, failure.strJob);
    EXPECT_FALSE(outcome.bResult) << failure.pszWhat;
    EXPECT_EQ(failure.dwError, outcome.dwError) << failure.pszWhat;
    const CSpoolerStandIn::TWriteOutcome later =
        this->spooler.Write(this->hPort, failure.strJob.substr(outcome.cbTaken), 65536, 3);
    if (!later.bResult) {
      EXPECT_EQ(failure.dwError, later.dwError) << failure.pszWhat << ", offered again";
    }
    this->spooler.EndDoc(this->hPort);
  }
}

}  // namespace
