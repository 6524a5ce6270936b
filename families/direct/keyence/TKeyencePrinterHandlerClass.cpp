/*
 * Drives the Keyence coder over its port. A status poll sends "EV", and the framed reply is split
 * into error codes that fill the status block and make a "Warning - " job text. Job data are
 * joined with any command held over from the previous buffer, split at each CR and sent one
 * command at a time. Each send waits for the coder's echo; a missing, foreign or "ER" echo fails
 * the job. The failure flag then blocks every later send until EndDocument clears it. The command
 * tail cut off by a buffer's end waits in m_cutCommand and is flushed with the next data or at the
 * job's end.
 */
#include "TKeyencePrinterHandlerClass.h"

#include "AnswerEnd.h"
#include "CKeyencePortReader.h"
#include "DecimalText.h"
#include "StatusBlockWriter.h"
#include "System.h"
#include "TParseHandlerKeyence.h"

namespace {

// StartExchange writes this without its terminating NUL, so exactly three bytes go out.
const char STATUS_REQUEST[] = "EV\r";
constexpr int QUERY_TIMEOUT_MS = 20000;
constexpr DWORD ECHO_TIMEOUT_MS = 20000;
constexpr size_t ECHO_SIZE = 100;
// In the example, position 6 holds "03". That is read as 3, which matches two refusal rows.
constexpr size_t REFUSAL_CODE_OFFSET = 6;  // "ER,BC,03"

struct TCodeText {
  SHORT nCode;
  const wchar_t* pszText;
};

// Looked up by linear scan through AppendTexts. A code with no row adds no text, only its
// separator in DecodeErrors.
const TCodeText ERROR_TABLE[] = {
    {1, L"Main Tank Empty Error"}, {2, L"Main Tank Full Error"}, {3, L"Conditioning Tank Full Error"},
    {4, L"Main Tank Level Gauge Error"}, {5, L"Conditioning Tank Level Gauge Error"},
    {6, L"Viscometer Level Error"}, {7, L"Ink Pressure (Low) Error"}, {8, L"Ink Pressure (High) Error"},
    {9, L"Controller Temp High Error"}, {10, L"Controller Temp Low Error"}, {11, L"Head Temp High Error"},
    {12, L"Head Temp Low Error"}, {13, L"Trigger On Time Over Error"}, {14, L"Voltage Leak Error"},
    {15, L"Head Cover Open Error"}, {16, L"Gutter Sensor Error 1"}, {17, L"Nozzle Clogging Error"},
    {18, L"Encoder Speed Over Error"}, {19, L"Print Trigger Overlap Error"}, {20, L"Short Print Interval Error"},
    {21, L"Tracking Count Over Error"}, {22, L"Short Trigger Delay Error"},
    {23, L"Short Continuous Print Trigger Error"}, {24, L"System Memory Error"}, {25, L"Pump Lifespan Error"},
    {26, L"Pump Control Error"}, {27, L"Replacing Pump"}, {28, L"Hard Error 1"}, {29, L"Hard Error 2"},
    {30, L"Hard Error 3"}, {31, L"Soft Error 1"}, {32, L"Filter A Lifespan Error"},
    {33, L"Phase Alignment Error (5 Minutes Elapsed)"}, {34, L"Filter B Lifespan Error"},
    {35, L"Air Intake Fan Locked Error"}, {36, L"Internal Fan Locked Error"}, {37, L"Heater Control Error"},
    {38, L"Piezo FB Error"}, {39, L"Dirty Charging Sensor Error"}, {40, L"Phase Alignment Error"},
    {41, L"RS232C Communication Error Code System status Code System status"}, {42, L"Font Data Error"},
    {43, L"Printing Stop Input ON (Terminal)"}, {44, L"Ink Particles Forming"}, {45, L"Gutter Sensor Error 2"},
    {46, L"Cannot Adjust Viscosity Error"}, {47, L"Cartridge Holder Open Error"},
    {48, L"Internal Communication Error"}, {49, L"Dirt In Print Head Error"},
    {50, L"Insufficient Charging Data Error"}, {51, L"Charging Offset Error"}, {52, L"Solenoid Valve No. 6 Error"},
    {53, L"Solenoid Valve No. 12 Error"}, {54, L"Solenoid Valve No. 14 Error"},
    {55, L"Solenoid Valve No. 15 Error"}, {56, L"Heater Error"}, {57, L"Air Pump Error"},
    {58, L"Deflector Voltage Leak Error (5 Minutes Elapsed)"}, {59, L"Head Cover Open Error 2"},
    {60, L"Ink Path Unit Lifespan Error"}, {64, L"Maitenance Not Complete Error"},
    {66, L"Main Tank Supply Abnormal Error"}, {67, L"Drain Error"}, {68, L"Pressure Error"},
    {69, L"CV-X Send Judgment Character String Error 1"}, {70, L"CV-X Trigger Delay Error"},
    {71, L"CV-X Trigger Tracking Count Over Error"}, {72, L"Trigger Delay Over Error"},
    {73, L"Viscometer Count Error 1"}, {74, L"Viscometer Count Error 2"}, {75, L"Viscometer Count Error 3"},
    {76, L"Viscometer Count Error 4"}, {91, L"Ethernet Communication Disconnect Error"},
    {92, L"CV-X Linked Communication Disconnect Error"}, {93, L"Internal Communication Timeout Error"},
    {94, L"Soft Error 2"}, {95, L"SNTP Time Misalignment Detected"},
    {96, L"CV-X Inspection Setting Switch Error 1"}, {97, L"CV-X Inspection Setting Switch Error 2"},
    {98, L"CV-X Send Judgment Character String Error 2"}, {99, L"CV-X Send Judgment Character String Error 3"},
    {101, L"Ink Cartridge Empty Warning"}, {102, L"Solvent Cartridge Empty Warning"},
    {103, L"Cartridge Holder Open"}, {104, L"Ink Viscosity (Thick)"}, {105, L"Ink Viscosity (Thin)"},
    {106, L"Controller Temperature High Warning"}, {107, L"Controller Temperature Low Warning"},
    {108, L"Head Temperature High Warning"}, {109, L"Head Temperature Low Warning"},
    {110, L"Viscometer Count Warning 1"}, {111, L"Viscometer Count Warning 2"},
    {112, L"Viscometer Count Warning 3"}, {113, L"Viscometer Count Warning 4"},
    {114, L"Filter A Replacement Warning"}, {116, L"Filter B Replacement Warning"},
    {117, L"Pump Lifespan Warning"}, {118, L"Pump Replacement Warning"},
    {119, L"Short Continuous Print Trigger Warning"}, {120, L"Encoder Speed Over Warning"},
    {121, L"Printing Stop ON (Terminal)"}, {122, L"SNTP Time Misalignment Detected"},
    {123, L"Tracking Count Over Warning"}, {124, L"Ethernet Communication Disconnect Warning"},
    {125, L"CV-X Linked Communication Disconnect Warning"}, {126, L"Print Trigger Detected During Ready OFF"},
    {127, L"Ink Path Unit Lifespan Warning"}, {128, L"Solenoid Valve Simultaneous Drive"},
    {129, L"Filter A Lifespan Warning"}, {131, L"Filter B Lifespan Warning"},
    {132, L"Ink Cartridge Unrecognizable"}, {133, L"Solvent Cartridge Unrecognizable"},
    {134, L"Ink Cartridge Not Inserted"}, {135, L"Solvent Cartridge Not Inserted"},
    {136, L"Ink Cartridge Type Mismatch"}, {137, L"Solvent Cartridge Type Mismatch"},
    {138, L"Ink Cartridge Expiration Date Soon"}, {139, L"Solvent Cartridge Expiration Date Soon"},
    {140, L"Low Ink Cartridge Level"}, {141, L"Low Solvent Cartridge Level"},
    {142, L"Conditioning Tank Full Warning"}, {143, L"Long-term Stop Detected"},
    {145, L"Illegal Power Disconnect Detected"}, {146, L"Unusable Solvent Cartridge Detected"},
    {147, L"Ink Cartridge Expired"}, {148, L"Solvent Cartridge Expired"},
    {149, L"Ink Cartridge Not Inserted for 1 Hour or More"},
    {150, L"Solvent Cartridge Not Inserted for 1 Hour or More"}, {151, L"Cleaning Inside Path Required Error"},
    {152, L"RS-232 Communication Error"}, {153, L"Air Intake Fan Locked Warning"},
    {154, L"Internal Fan Locked Warning"}, {155, L"CV-X Trigger Tracking Count Over Warning"},
    {156, L"Pump priming not complete"}, {157, L"Air Pump Error"}, {158, L"Ink Path Unit Replacement Warning"},
    {159, L"Main Tank Full Warning"}, {160, L"CV-X Send Judgment Character String Warning 1"},
    {181, L"CV-X Inspection Setting Switch Warning 1"}, {182, L"CV-X Inspection Setting Switch Warning 2"},
    {183, L"CV-X Send Judgment Character String Warning 2"},
    {184, L"CV-X Send Judgment Character String Warning 3"}, {185, L"Low Main Tank Level"},
    {186, L"Left Solvent Cartridge Empty Warning"}, {187, L"Ink Cartridge Settling Warning"},
};

// Code 3 has two rows: both texts are shown.
const TCodeText REFUSAL_TABLE[] = {
    {1, L"Command Unrecognizable error"}, {2, L"Busy error"}, {3, L"Status error"},   {3, L"Priority error"},
    {20, L"Data length error"},           {22, L"Data range error"}, {31, L"Memory over error"},
    {40, L"Time-out error"},              {90, L"Invalid checksum error"},
};

// Appends the text of every row whose code matches, in table order. A code with no row leaves
// strText unchanged.
template <size_t N>
void AppendTexts(const TCodeText (&table)[N], SHORT nCode, std::wstring& strText) {
  for (const TCodeText& row : table)
    if (row.nCode == nCode) strText += row.pszText;
}

}  // namespace

TKeyencePrinterHandlerClass::TKeyencePrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::OneStep) {
  SetParseHandler(std::make_unique<TParseHandlerKeyence>());
}

CPortReader* TKeyencePrinterHandlerClass::CreatePortReader() {
  return new CKeyencePortReader(m_pSystem.get(), m_hPort, this);
}

// Sets up one "EV" exchange on the communicator. With no response markers and FRAME_CUSTOM, the
// reader decides completion only through CKeyencePortReader::CustomCheckFunction; the wait is
// bounded by the 20000 ms timeout.
void TKeyencePrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  communicator.Writer().Init(STATUS_REQUEST, sizeof(STATUS_REQUEST) - 1);
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = -1;
  communicator.Reader().m_nTimeout = QUERY_TIMEOUT_MS;
}

// Splits the frame at each comma and reads every field except the literal "EV" as a decimal
// number. For example, "EV,15,101" gives {15, 101}, while a bare "EV" gives an empty vector.
std::vector<SHORT> TKeyencePrinterHandlerClass::ErrorCodes(const std::string& strFrame) {
  std::vector<SHORT> vecCodes;
  size_t nStart = 0;
  for (;;) {
    const size_t nEnd = strFrame.find(',', nStart);
    // For the last field nEnd is npos, so the length wraps to a huge value and substr clamps it to
    // the rest of the frame. This is why the field after the last comma is still read.
    const std::string_view field = std::string_view(strFrame).substr(nStart, nEnd - nStart);
    if (field != "EV") vecCodes.push_back(ReadDecimalNumber(field));
    // The check follows the push so that the final field is included before the loop ends.
    if (nEnd == std::string::npos) return vecCodes;
    nStart = nEnd + 1;
  }
}

std::wstring TKeyencePrinterHandlerClass::DecodeErrors(const std::vector<SHORT>& vecCodes, TPrinterStatus& status) {
  std::wstring strText;
  // Cleared first so that an empty code list leaves status code 0 and not whatever an earlier poll
  // left.
  status.anNativeCodes[0] = 0;
  CStatusBlockWriter writer(status);
  for (SHORT nCode : vecCodes) {
    // The first code opens the text with "Warning - " and every later one adds ", ". For example,
    // {15, 101} gives "Warning - Head Cover Open Error, Ink Cartridge Empty Warning".
    strText += strText.empty() ? L"Warning - " : L", ";
    writer.Add(nCode);  // twelve at most; the texts go on
    AppendTexts(ERROR_TABLE, nCode, strText);
  }
  // The status code follows the first native code the writer stored, or stays 0 when there was
  // none.
  status.nStatusCode = status.anNativeCodes[0];
  return strText;
}

std::wstring TKeyencePrinterHandlerClass::RefusalText(const std::string& strEcho) {
  std::wstring strText = L"Label update failed - ";
  // An echo of six characters or fewer gets only the prefix, with no reason.
  if (strEcho.size() > REFUSAL_CODE_OFFSET)
    AppendTexts(REFUSAL_TABLE, ReadDecimalNumber(std::string_view(strEcho).substr(REFUSAL_CODE_OFFSET)), strText);
  return strText;
}

// Advances the exchange by one step. While it waits, both status fields are marked in progress and
// 1 is returned with dwDone 0. A failed exchange returns 0. A reply is decoded into the block and
// the job text, and dwDone becomes 1.
DWORD TKeyencePrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD*, DWORD& dwDone) {
  dwDone = 0;
  std::string strFrame;
  switch (StepExchange(pStatus, strFrame)) {
    case EExchangeStep::Waiting:
      pStatus->nStatusCode = STATUS_CODE_IN_PROGRESS;
      pStatus->anNativeCodes[0] = static_cast<SHORT>(STATUS_CODE_IN_PROGRESS);
      return 1;
    case EExchangeStep::Failed: return 0;
    case EExchangeStep::Reply: break;
  }
  SetJobStatusText(DecodeErrors(ErrorCodes(strFrame), *pStatus).c_str());
  dwDone = 1;
  return 1;
}

// Repeats reads until one returns bytes or 20000 ms have passed since the start. The first
// non-empty read is taken whole as the echo. The unsigned tick difference stays correct across a
// tick-count wraparound.
bool TKeyencePrinterHandlerClass::ReadEcho(std::string& strEcho) {
  const DWORD dwStart = m_pSystem->GetTickCount();
  do {
    BYTE abEcho[ECHO_SIZE];
    DWORD cbEcho = 0;
    // The echo and a refusal both end with CR.
    ReadFromPrinter(abEcho, sizeof(abEcho), &cbEcho, AnswerHolding("\r"));
    if (cbEcho > 0) {
      strEcho.assign(reinterpret_cast<const char*>(abEcho), cbEcho);
      return true;
    }
  } while (m_pSystem->GetTickCount() - dwStart < ECHO_TIMEOUT_MS);
  return false;
}

// Both flags stay set until EndDocument. Returning false lets each failure path in SendToPrinter
// end with a single return.
bool TKeyencePrinterHandlerClass::FailJob() {
  m_bJobOk = 0;
  m_bCommandFailed = true;
  return false;
}

bool TKeyencePrinterHandlerClass::SendToPrinter(LPBYTE pData, DWORD cbData, DWORD* pcbWritten, DWORD dwEmptyWriteLimit,
                                                DWORD dwPauseMs, TSharedProgress* pProgress) {
  *pcbWritten = 0;
  // An empty buffer, or a job that already failed, sends nothing and reports 0 bytes written.
  if (cbData == 0 || m_bCommandFailed) return false;
  const std::string strData = m_cutCommand.Join(pData, cbData);
  size_t nStart = 0;
  bool bLastSent = true;
  // Each CR ends one command, which is sent together with its CR. For example, "EV\rXX\rAB" sends
  // "EV\r" and then "XX\r", leaving nStart at 6 with "AB" unsent.
  for (size_t nEnd = strData.find('\r'); nEnd != std::string::npos; nEnd = strData.find('\r', nEnd + 1)) {
    DWORD cbSent = 0;
    bLastSent = TPortHandlerClassCommon::SendToPrinter(reinterpret_cast<LPBYTE>(const_cast<char*>(strData.data() + nStart)),
                                                       static_cast<DWORD>(nEnd + 1 - nStart), &cbSent,
                                                       dwEmptyWriteLimit, dwPauseMs, pProgress);
    // nStart is not advanced here. The next pass therefore sends from the failed command up to the
    // next CR, and a failure on the last command ends the loop with bLastSent false.
    if (!bLastSent) continue;  // the command goes again with the next one
    *pcbWritten = m_cutCommand.BufferBytesUpTo(nEnd + 1);
    std::string strEcho;
    if (!ReadEcho(strEcho)) {
      SetJobStatusText(NOT_ACCESSIBLE_TEXT);
      return FailJob();
    }
    const std::string_view command = std::string_view(strData).substr(nStart, 2);
    // ReadEcho returned at least one byte, so back() is valid. An echo without a closing CR, or
    // one that starts with the command's two letters, is accepted. Any other echo fails the job.
    // Only an "ER" whose characters 3 and 4 repeat the command gets the refusal text; for example,
    // command "BC..." with echo "ER,BC,03\r" shows the texts for code 3.
    if (strEcho.back() == '\r' && strEcho.compare(0, 2, command) != 0) {
      if (strEcho.compare(0, 2, "ER") == 0 && strEcho.size() >= 5 && strEcho.compare(3, 2, command) == 0)
        SetJobStatusText(RefusalText(strEcho).c_str());
      return FailJob();
    }
    nStart = nEnd + 1;
  }
  // The last command could not be sent. Everything from nStart is kept and false is returned, so
  // the data come again and that command goes out whole.
  if (!bLastSent) {
    m_cutCommand.KeepUnsent(strData, nStart);
    return false;
  }
  // The command the buffer's end cut off is taken and goes out whole with the next data.
  m_cutCommand.Keep(strData.substr(nStart), *this, m_bJobOk != 0);
  *pcbWritten = cbData;
  return true;
}

// Hands the held command and the job result to EndJob, with the base EndDocument as its callback.
// Only then is the failure flag cleared, so the next job sends again.
BOOL TKeyencePrinterHandlerClass::EndDocument() {
  const BOOL bEnded =
      m_cutCommand.EndJob(*this, m_bJobOk != 0, [this] { return TDirectQueryHandlerClass::EndDocument(); });
  m_bCommandFailed = false;
  return bEnded;
}
