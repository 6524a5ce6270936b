/*
 * Implements the ECBP status queries. Each sender stores a fixed request frame and a reply kind.
 * Init loads the request into the communicator's writer and arms its reader for that kind.
 * ParseResponse waits on empty replies and hands the rest to the subclass's ProcessECBP. Each
 * ProcessECBP decodes the reply with its own response class and acknowledges a complete reply with
 * a single ACK byte. Only then does it write alerts, the job name, the print count or a
 * cartridge's serial number, id and expiry into the status result.
 */
#include "CECBPCommandSenders.h"

#include "TextFunctions.h"

#include <cstdio>

namespace {

const char STATUS_REQUEST[] = "\xDA\x00\x01\x00\xDB";
const char JOB_INFO_REQUEST[] = "\xDB\x00\x00\xDB";
const char PRINT_COUNT_REQUEST[] = "\x56\x00\x00\x56";
const char CARTRIDGE_0_REQUEST[] = "\xBF\x00\x01\x00\xBE";
const char CARTRIDGE_1_REQUEST[] = "\xBF\x00\x01\x01\xBF";

// N - 1 drops the literal's terminating NUL; the length-taking constructor keeps embedded zero
// bytes that a plain C-string constructor would stop at.
template <size_t N>
std::string Frame(const char (&abFrame)[N]) {
  return std::string(abFrame, N - 1);
}

struct TAlert {
  WORD wCode;
  EStatusID eID;
};

// The coder's alert codes; every ECBP_ identifier ends in the code it stands for.
const TAlert g_aECBPAlerts[] = {
    {10, ECBP_NepErr10},
    {20, ECBP_NepErr20},
    {30, ECBP_NepErr30},
    {1000, ECBP_PrintErr1000},
    {1010, ECBP_PrintErr1010},
    {1020, ECBP_PrintErr1020},
    {1030, ECBP_PrintErr1030},
    {1040, ECBP_PrintErr1040},
    {1050, ECBP_PrintErr1050},
    {1060, ECBP_PrintErr1060},
    {1070, ECBP_PrintErr1070},
    {1100, ECBP_PrintErr1100},
    {1500, ECBP_PrintWrn1500},
    {1510, ECBP_PrintWrn1510},
    {1520, ECBP_PrintWrn1520},
    {1530, ECBP_PrintWrn1530},
    {1540, ECBP_PrintWrn1540},
    {1550, ECBP_PrintWrn1550},
    {1560, ECBP_PrintWrn1560},
    {1570, ECBP_PrintWrn1570},
    {2010, ECBP_PrnHeadErr2010},
    {2020, ECBP_PrnHeadErr2020},
    {2030, ECBP_PrnHeadErr2030},
    {2040, ECBP_PrnHeadErr2040},
    {2050, ECBP_PrnHeadErr2050},
    {2060, ECBP_PrnHeadErr2060},
    {2061, ECBP_PrnHeadErr2061},
    {2070, ECBP_PrnHeadErr2070},
    {2500, ECBP_PrnHeadWrn2500},
    {2510, ECBP_PrnHeadWrn2510},
    {2520, ECBP_PrnHeadWrn2520},
    {4000, ECBP_InkCircErr4000},
    {4010, ECBP_InkCircErr4010},
    {4020, ECBP_InkCircErr4020},
    {4060, ECBP_InkCircErr4060},
    {4061, ECBP_InkCircErr4061},
    {4070, ECBP_InkCircErr4070},
    {4080, ECBP_InkCircErr4080},
    {4090, ECBP_InkCircErr4090},
    {4100, ECBP_InkCircErr4100},
    {4110, ECBP_InkCircErr4110},
    {4120, ECBP_InkCircErr4120},
    {4130, ECBP_InkCircErr4130},
    {4140, ECBP_InkCircErr4140},
    {4150, ECBP_InkCircErr4150},
    {4160, ECBP_InkCircErr4160},
    {4170, ECBP_InkCircErr4170},
    {4180, ECBP_InkCircErr4180},
    {4190, ECBP_InkCircErr4190},
    {4200, ECBP_InkCircErr4200},
    {4210, ECBP_InkCircErr4210},
    {4220, ECBP_InkCircErr4220},
    {4230, ECBP_InkCircErr4230},
    {4240, ECBP_InkCircErr4240},
    {4250, ECBP_InkCircErr4250},
    {4350, ECBP_InkCircErr4350},
    {4360, ECBP_InkCircErr4360},
    {4370, ECBP_InkCircErr4370},
    {4380, ECBP_InkCircErr4380},
    {4390, ECBP_InkCircErr4390},
    {4400, ECBP_InkCircErr4400},
    {4410, ECBP_InkCircErr4410},
    {4420, ECBP_InkCircErr4420},
    {4430, ECBP_InkCircErr4430},
    {4440, ECBP_InkCircErr4440},
    {4450, ECBP_InkCircErr4450},
    {4512, ECBP_InkCircWrn4512},
    {4520, ECBP_InkCircWrn4520},
    {4530, ECBP_InkCircWrn4530},
    {4540, ECBP_InkCircWrn4540},
    {4550, ECBP_InkCircWrn4550},
    {4560, ECBP_InkCircWrn4560},
    {4590, ECBP_InkCircWrn4590},
    {4600, ECBP_InkCircWrn4600},
    {4610, ECBP_InkCircWrn4610},
    {4620, ECBP_InkCircWrn4620},
    {4630, ECBP_InkCircWrn4630},
    {4640, ECBP_InkCircWrn4640},
    {4680, ECBP_InkCircWrn4680},
    {4690, ECBP_InkCircWrn4690},
    {4700, ECBP_InkCircWrn4700},
    {4710, ECBP_InkCircWrn4710},
    {4720, ECBP_InkCircWrn4720},
    {4730, ECBP_InkCircWrn4730},
    {4740, ECBP_InkCircWrn4740},
    {4750, ECBP_InkCircWrn4750},
    {4760, ECBP_InkCircWrn4760},
    {4810, ECBP_InkCircWrn4810},
    {4820, ECBP_InkCircWrn4820},
    {4830, ECBP_InkCircWrn4830},
    {4960, ECBP_InkCircWrn4960},
    {5000, ECBP_MI9032Err5000},
    {5010, ECBP_MI9032Err5010},
    {5020, ECBP_MI9032Err5020},
    {5030, ECBP_MI9032Err5030},
    {5040, ECBP_MI9032Err5040},
    {5050, ECBP_MI9032Err5050},
    {5060, ECBP_MI9032Err5060},
    {5070, ECBP_MI9032Err5070},
    {5080, ECBP_MI9032Wrn5080},
    {5090, ECBP_MI9032Wrn5090},
    {5120, ECBP_MI9032Err5120},
    {5130, ECBP_MI9032Wrn5130},
    {5140, ECBP_MI9032Wrn5140},
    {5150, ECBP_MI9032Wrn5150},
    {5160, ECBP_MI9032Wrn5160},
    {5200, ECBP_MI9032Wrn5200},
    {5210, ECBP_MI9032Wrn5210},
    {5220, ECBP_MI9032Wrn5220},
    {5240, ECBP_MI9032Wrn5240},
    {5250, ECBP_MI9032Wrn5250},
    {5260, ECBP_MI9032Err5260},
    {5270, ECBP_MI9032USBWrn5270},
    {5271, ECBP_MI9032USBErr5271},
    {5272, ECBP_MI9032USBWrn5272},
    {5273, ECBP_MI9032USBErr5273},
    {5280, ECBP_MI9032USBWrn5280},
    {5290, ECBP_MI9032USBWrn5290},
    {5291, ECBP_MI9032USBErr5291},
    {5295, ECBP_MI9032USBWrn5295},
    {5296, ECBP_MI9032USBErr5296},
    {5297, ECBP_MI9032USBWrn5297},
    {5298, ECBP_MI9032USBErr5298},
    {5300, ECBP_MI9032HeadWrn5300},
    {5400, ECBP_MI9032HeadWrn5400},
    {5410, ECBP_MI9032HeadWrn5410},
    {5411, ECBP_MI9032HeadWrn5411},
    {5420, ECBP_MI9032HeadWrn5420},
    {21, CommunicationError},
    {2000, CommunicationError},
    {4030, ViscosityTooHigh},
    {4040, OutOfInk},
    {4041, OutOfInk},
    {4050, OutOfSolvent},
    {4500, SolventLow},
    {4510, InkLow},
    {4511, InkLow},
    {4570, ViscosityTooLow},
    {4580, InkLow},
    {4581, InkLow},
    {4650, WrongInkType},
    {4660, WrongSolventType},
    {4670, NoInkCartridge},
    {4770, InkExpired},
    {4780, SolventExpired},
    {4790, InkExpired},
    {4800, SolventExpired},
    {5100, SolventLow},
    {5110, SolventLow},
    {5230, ReplaceMaintenanceBox},
};
// Pins the entry count, so adding or removing an alert needs this number changed too.
static_assert(std::size(g_aECBPAlerts) == 150);

// Linear search returning the first entry with the code, or nullptr for codes the table lacks.
const TAlert* FindAlert(WORD wCode) {
  for (const TAlert& alert : g_aECBPAlerts)
    if (alert.wCode == wCode) return &alert;
  return nullptr;
}

// Lets the decoders read the reply's chars as unsigned bytes without copying them.
const BYTE* Bytes(const std::string& strReply) { return reinterpret_cast<const BYTE*>(strReply.data()); }

// A reply text without surrounding white space, widened byte by byte with sign extension.
std::wstring TrimmedText(const std::string& strText) {
  const char* const pszBlanks = " \t\r\n\v\f";
  // An empty or all-blank reply gives an empty text; "  JOB1" followed by CR LF gives "JOB1".
  const size_t nFirst = strText.find_first_not_of(pszBlanks);
  if (nFirst == std::string::npos) return std::wstring();
  const size_t nLast = strText.find_last_not_of(pszBlanks);
  return WidenReplyText(strText.substr(nFirst, nLast - nFirst + 1));
}

// Any month not listed, including out-of-range values such as 0 or 13, gets 30 days.
int LastDayOfMonth(int nYear, int nMonth) {
  switch (nMonth) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    // 2024 gets 29 days, 2100 only 28 because it is divisible by 100 but not by 400, and 2000 gets
    // 29.
    case 2: return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0 ? 29 : 28;
    default: return 30;
  }
}

}  // namespace

std::wstring ECBPExpiryDateText(BYTE byYear, BYTE byMonth) {
  // Both bytes are read as signed, so values above 127 turn negative before formatting.
  const int nYear = static_cast<signed char>(byYear);
  const int nMonth = static_cast<signed char>(byMonth);
  wchar_t szText[32];
  // Two-digit year, month and the month's last day, with the year taken as 2000 plus the byte;
  // year byte 24 with month 2 ends in 29.
  swprintf(szText, 32, L"%02d-%02d-%02d", nYear, nMonth, LastDayOfMonth(nYear + 2000, nMonth));
  return szText;
}

void SendECBPAck(CECBPCommon& sender) {
  // Uses the communicator stored by Init, so this may only run after Init.
  CPortCommunicator& communicator = *sender.m_pCommunicator;
  communicator.Writer().Init(&ACK, 1);
  communicator.Send(nullptr);
}

void CECBPCommon::Init(CPortCommunicator& communicator, TECBPStatusResult&, DWORD) {
  // Kept for SendECBPAck, which acknowledges a complete reply through the same communicator.
  m_pCommunicator = &communicator;
  communicator.Writer().Init(m_strRequest.data(), static_cast<DWORD>(m_strRequest.size()));
  // Arms the reader with this sender's reply kind, which each subclass's constructor sets.
  ArmECBPReader(communicator, m_eReplyKind);
}

DWORD CECBPCommon::ParseResponse(const std::string& strReply, TStatusQueryContext& context, TECBPStatusResult&) {
  // An empty reply returns SENDER_STAY without decoding; anything else goes to the subclass's
  // ProcessECBP with the query's result.
  if (strReply.empty()) return SENDER_STAY;
  return ProcessECBP(strReply, context.m_pResult);
}

DWORD CECBPCommon::CheckAndAcknowledge(CEnhStatus& decoder, const std::string& strReply) {
  // Incomplete or faulty replies come back unacknowledged with the decoder's own code, which the
  // callers return unchanged.
  const DWORD dwCheck = decoder.CheckReply(Bytes(strReply), strReply.size());
  if (dwCheck == ECBP_COMPLETE) SendECBPAck(*this);
  return dwCheck;
}

CECBPStatus::CECBPStatus() : CECBPCommon(Frame(STATUS_REQUEST), ECBP_REPLY_ALERTS) {}

DWORD CECBPStatus::ProcessECBP(const std::string& strReply, TStatusResult* pResult) {
  // Throws when the query has no result to write into.
  AssertOrThrow(pResult != nullptr, "pContainer == NULL", "MarkemImajeECBPMachine", __LINE__,
                "CECBPStatus::ProcessECBP");
  CECBPAlertResponse reply;
  const DWORD dwCheck = CheckAndAcknowledge(reply, strReply);
  if (dwCheck != ECBP_COMPLETE) return dwCheck;
  // Codes missing from the table are dropped. Each known code is added with its status id, that
  // id's default type, its formatted code text and the raw code.
  for (WORD wCode : reply.m_vecAlerts)
    if (const TAlert* pAlert = FindAlert(wCode))
      pResult->AddStatusEntry(pAlert->eID, GetDefaultStatusType(pAlert->eID), FormatCodeText(wCode), wCode);
  return dwCheck;
}

CECBPJobInfo::CECBPJobInfo() : CECBPCommon(Frame(JOB_INFO_REQUEST), ECBP_REPLY_JOB_INFO) {}

DWORD CECBPJobInfo::ProcessECBP(const std::string& strReply, TStatusResult* pResult) {
  CECBPJobInfoResponse reply;
  const DWORD dwCheck = CheckAndAcknowledge(reply, strReply);
  // Added only for a complete reply, with the surrounding blanks trimmed from the name.
  if (dwCheck == ECBP_COMPLETE) pResult->AddValue(CurrentJob, TParameterValue(TrimmedText(reply.m_strJobName)));
  return dwCheck;
}

CECBPPrintCount::CECBPPrintCount() : CECBPCommon(Frame(PRINT_COUNT_REQUEST), ECBP_REPLY_PRINT_COUNT) {}

DWORD CECBPPrintCount::ProcessECBP(const std::string& strReply, TStatusResult* pResult) {
  CECBPPrintCountResponse reply;
  const DWORD dwCheck = CheckAndAcknowledge(reply, strReply);
  if (dwCheck == ECBP_COMPLETE)
    pResult->AddValue(BatchPrintCount, TParameterValue(int64_t{reply.m_nPrintCount}, UNIT_NONE));
  return dwCheck;
}

DWORD CECBPCartridgeInfo::ProcessECBP(const std::string& strReply, TStatusResult* pResult) {
  CECBPCartridgeResponse reply(m_nSlot);
  const DWORD dwCheck = CheckAndAcknowledge(reply, strReply);
  if (dwCheck != ECBP_COMPLETE) return dwCheck;
  // Slot 0 reports the ink cartridge and any other slot the solvent one.
  const EConsumableID eConsumable = m_nSlot == 0 ? Ink : Solvent;
  // The expiry text is built once and stored as a TDateText value beside the trimmed serial number
  // and id.
  const std::wstring strDate = ECBPExpiryDateText(reply.m_byExpiryYear, reply.m_byExpiryMonth);
  pResult->AddConsumableValue(eConsumable, SerialNumber, TParameterValue(TrimmedText(reply.m_strSerialNumber)));
  pResult->AddConsumableValue(eConsumable, Id, TParameterValue(TrimmedText(reply.m_strConsumableId)));
  pResult->AddConsumableValue(eConsumable, ExpiryDate, TParameterValue(TDateText{strDate}));
  return dwCheck;
}

// The slot chooses both the request frame and the reply kind; slot 0 gets the first pair, any
// other value the second.
CECBPCartridgeInfo::CECBPCartridgeInfo(uint32_t nSlot)
    : CECBPCommon(Frame(nSlot == 0 ? CARTRIDGE_0_REQUEST : CARTRIDGE_1_REQUEST),
                  nSlot == 0 ? ECBP_REPLY_CARTRIDGE_0 : ECBP_REPLY_CARTRIDGE_1),
      m_nSlot(nSlot) {}
