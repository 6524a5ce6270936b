// What a job leaves to the jobs and status queries after it (JobEndStatus.h): the direct-query
// families.

#include "JobEndStatus.h"

#include "BrotherPrinter.h"
#include "CabPrinter.h"
#include "DatamaxPrinter.h"
#include "DominoAPrinter.h"
#include "EasyPlugPrinter.h"
#include "FamilyJobParts.h"
#include "ImajePrinter.h"
#include "InMemoryRegistry.h"
#include "LeonardoPrinter.h"
#include "MacsaPrinter.h"
#include "MPCLPrinter.h"
#include "ReinerPrinter.h"
#include "TiflexPrinter.h"
#include "ToshibaTECPrinter.h"
#include "TSCPrinter.h"
#include "ValentinPrinter.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace JobEndStatus {

using namespace FamilyJobParts;

// --- Direct-query families ---

// A row whose labels are plain text.
template <const char* LABEL>
struct TTextLabelRow : TRowDefaults {
  static std::string CheckedJob(WORD wCheckType) { return TRowDefaults::CheckedJob(wCheckType, LABEL); }
  static std::string NextJob() { return TRowDefaults::NextJob(LABEL); }
};
inline constexpr char LABEL[] = "LABEL\r\n";
inline constexpr char TSC_LABEL[] = "PRINT 1\r\n";

// Every error bit of the printer stops the job: the status it gave is an error.
struct Brother : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Brother";
  using TPrinter = CBrotherPrinter;
  static constexpr DWORD LANGUAGE = 69;
  static constexpr const wchar_t* PORT = L"USB001";  // its printers answer on serial and USB ports only
  static void GoOnWarning(CBrotherPrinter& printer) { printer.SetErrors(0x01, 0); }  // out of paper
};

// The SQX printers' extended flags hold warnings that let the job go on.
struct Cab : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Cab";
  using TPrinter = CCabPrinter;
  static constexpr DWORD LANGUAGE = 57;
  static void GoOnWarning(CCabPrinter& printer) { printer.SetFlags("NNNNYNNNNNNN"); }  // ribbon low
};

struct Datamax : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Datamax";
  using TPrinter = CDatamaxPrinter;
  static constexpr DWORD LANGUAGE = 14;
  static void GoOnWarning(CDatamaxPrinter& printer) { printer.SetFlags("NNNNNNYN", "NNNNNNNN"); }  // label not removed
};

// The job stores its message in a slot whose name the driver's table knows; the coder reports its
// state among four answers.
struct DominoA : TRowDefaults, TDominoAStoredMessage {
  static constexpr const char* NAME = "DominoA";
  using TPrinter = CDominoAPrinter;
  static constexpr DWORD LANGUAGE = 42;
  using TDominoAStoredMessage::Prepare;
  using TDominoAStoredMessage::Script;
  static std::string CheckedJob(WORD wCheckType) {
    TSettings settings;
    settings.bTrackingVersion = 2;
    settings.wCheckType = wCheckType;
    settings.wStore = STORE;
    return SettingsRecord(settings) + StoreCommand() + StatusRequestMarker();
  }
  static std::string NextJob() {
    TSettings settings;
    settings.wStore = STORE;
    return SettingsRecord(settings) + StoreCommand();
  }
  static void GoOnWarning(CDominoAPrinter& printer) { printer.SetState(2002); }  // printing disabled
};

// Every error code of the printer stops it: the status it gave is an error.
struct EasyPlug : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "EasyPlug";
  using TPrinter = CEasyPlugPrinter;
  static constexpr DWORD LANGUAGE = 18;
  static void GoOnWarning(CEasyPlugPrinter& printer) { printer.SetError(5002); }  // out of paper
};

struct Imaje : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Imaje";
  using TPrinter = CImajePrinter;
  static constexpr DWORD LANGUAGE = 8;
  static void GoOnWarning(CImajePrinter& printer) { printer.SetFlags(1, "00000001"); }  // flag 8, no error
};

// Only the settings record asks the printer.
struct Leonardo : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Leonardo";
  using TPrinter = CLeonardoPrinter;
  static constexpr DWORD LANGUAGE = 43;
  static void GoOnWarning(CLeonardoPrinter& printer) {
    printer.SetPrinterInfo(CLeonardoPrinter::Levels(100, 100, 100, 100) + CLeonardoPrinter::Status("5"));
  }
};

// The job's checks ask nothing: they report the status the job's message transfer read, and
// nothing before it has read one, so a coder never reached leaves the status of a new port.
struct Macsa : TRowDefaults {
  static constexpr const char* NAME = "Macsa";
  using TPrinter = CMacsaPrinter;
  static constexpr DWORD LANGUAGE = 35;
  static constexpr LONG NOT_REACHED_CODE = STATUS_CODE_NONE_YET;
  static std::string CheckedJob(WORD wCheckType) {
    return TRowDefaults::CheckedJob(wCheckType, "<message>LABEL</message>");
  }
  static std::string NextJob() { return TRowDefaults::NextJob("<message>LABEL</message>"); }
  static void GoOnWarning(CMacsaPrinter& printer) { printer.SetStatus({0, 1}); }
};

// "??": the printer has no status, and the job goes on.
struct MPCL : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "MPCL";
  using TPrinter = CMPCLPrinter;
  static constexpr DWORD LANGUAGE = 64;
  static void GoOnWarning(CMPCLPrinter& printer) { printer.SetStatus('?', '?'); }
};

struct Reiner : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Reiner";
  using TPrinter = CReinerPrinter;
  static constexpr DWORD LANGUAGE = 36;
  static constexpr bool FIRST_QUERY_ASKS = false;  // its status is asked at most every ten seconds
  static void GoOnWarning(CReinerPrinter& printer) { printer.SetDeviceStatus({101}); }
};

struct Tiflex : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Tiflex";
  using TPrinter = CTiflexPrinter;
  static constexpr DWORD LANGUAGE = 59;
  static void GoOnWarning(CTiflexPrinter& printer) { printer.SetItems({}, {"InkLevelLow1"}, ""); }
};

struct ToshibaTEC : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "ToshibaTEC";
  using TPrinter = CToshibaTECPrinter;
  static constexpr DWORD LANGUAGE = 67;
  static void GoOnWarning(CToshibaTECPrinter& printer) { printer.SetCode(29); }  // ribbon near end
};

// The printer's status byte.
struct TSC : TTextLabelRow<TSC_LABEL> {
  static constexpr const char* NAME = "TSC";
  using TPrinter = CTSCPrinter;
  static constexpr DWORD LANGUAGE = 45;
  static void GoOnWarning(CTSCPrinter& printer) { printer.SetStatusByte(0x20); }  // printing
};

struct Valentin : TTextLabelRow<LABEL> {
  static constexpr const char* NAME = "Valentin";
  using TPrinter = CValentinPrinter;
  static constexpr DWORD LANGUAGE = 52;
  static void GoOnWarning(CValentinPrinter& printer) { printer.SetState("Printing"); }
};

using DirectRows = ::testing::Types<Brother, Cab, Datamax, DominoA, EasyPlug, Imaje, Leonardo, Macsa, MPCL, Reiner, Tiflex,
                                    ToshibaTEC, TSC, Valentin>;
INSTANTIATE_TYPED_TEST_SUITE_P(Direct, AfterAJobsEnd, DirectRows, FamilyName);

}  // namespace JobEndStatus
