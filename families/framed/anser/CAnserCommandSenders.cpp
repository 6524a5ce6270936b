/*
 * Builds the binary requests of the Anser status query and reads their replies into the status
 * result. Each sender holds one fixed request. Init writes that request and arms the reader with
 * the sender's state as the kind of reply. ParseResponse reads fields at fixed offsets of the
 * reply through Byte, BigEndian and Text, which read as zeros or empty text past the frame's end.
 * It then adds values, consumables, alarms or the operation state, and always returns SENDER_DONE.
 * The ink sender is built once per head, with the last byte of the request set to that head.
 */
#include "CAnserCommandSenders.h"

#include "TextFunctions.h"

namespace {

// Maps an alarm byte to a status id and its type, warning or error.
struct TAlarm {
  BYTE byCode;
  EStatusID eID;
  EStatusType eType;
};

// Holds codes 1 to 9; any other nonzero code falls through to UnknownError in AddAlarm.
const TAlarm g_AnserAlarmTable[] = {
    {1, InkLow, STATUS_TYPE_WARNING},
    {2, OutOfInk, STATUS_TYPE_ERROR},
    {3, ANSER_INK_TYPE_NOT_SUPOPRTED, STATUS_TYPE_ERROR},
    {4, ANSER_COLOR_NOT_SUPPORTED, STATUS_TYPE_ERROR},
    {5, ANSER_EDC_NOT_MATCH, STATUS_TYPE_ERROR},
    {6, NoInkCartridge, STATUS_TYPE_ERROR},
    {7, ANSER_GATE_OPENED, STATUS_TYPE_ERROR},
    {8, ANSER_DISC_ERROR, STATUS_TYPE_ERROR},
    {9, UnknownError, STATUS_TYPE_ERROR},
};

// Requests: header 00 00 00 00, the count of the bytes behind it, unit 0, function 0x64, the data
// count, 01, the command code and its arguments.
const std::vector<BYTE> SELECTED_JOB = {0, 0, 0, 0, 0, 0x0C, 0, 0x64, 0, 8, 1, 0x20, 0x02, 0x15, 0, 0, 0, 0};
// The count 6 covers unit (1), function (1), data count (2), 01 (1) and the command (1); the data
// count 2 covers 01 and the command.
const std::vector<BYTE> ALARM_STATUS = {0, 0, 0, 0, 0, 6, 0, 0x64, 0, 2, 1, 0x7F};
const std::vector<BYTE> PRINTER_INFORMATION = {0, 0, 0, 0, 0, 6, 0, 0x64, 0, 2, 1, 0x42};
// One more byte than the other requests, so count 7 and data count 3; the trailing 0 is the head
// byte, which the ink sender overwrites.
const std::vector<BYTE> INK_INFORMATION = {0, 0, 0, 0, 0, 7, 0, 0x64, 0, 3, 1, 0x86, 0};
const std::vector<BYTE> PRINTING_STATUS = {0, 0, 0, 0, 0, 6, 0, 0x64, 0, 2, 1, 0x45};

// Fields of a reply frame; the reader has checked its length for the reply's kind, and a field
// beyond the frame reads as zeros.
BYTE Byte(const std::string& strFrame, size_t nAt) { return nAt < strFrame.size() ? static_cast<BYTE>(strFrame[nAt]) : 0; }
DWORD BigEndian(const std::string& strFrame, size_t nAt, size_t nSize) {
  DWORD dwValue = 0;
  // Most significant byte first: bytes 01 02 give 0x0102, 258; at most four bytes fit a DWORD.
  for (size_t i = 0; i < nSize; ++i) dwValue = dwValue << 8 | Byte(strFrame, nAt + i);
  return dwValue;
}
// The text from nAt up to its first zero byte, within nMax bytes and the frame.
std::string Text(const std::string& strFrame, size_t nAt, size_t nMax = std::string::npos) {
  if (nAt >= strFrame.size()) return std::string();
  // With npos as nMax, substr takes the rest of the frame; with no zero byte, find returns npos
  // and the whole field is kept.
  const std::string strField = strFrame.substr(nAt, nMax);
  return strField.substr(0, strField.find('\0'));
}

void AddAlarm(BYTE byCode, TStatusResult& result) {
  for (const TAlarm& alarm : g_AnserAlarmTable)
    if (alarm.byCode == byCode) return result.AddStatusCodeWithType(alarm.eID, alarm.eType);
  // An unlisted code is added without a type.
  result.AddStatusCode(UnknownError);
}

}  // namespace

void CAnserCommandSender::Init(CPortCommunicator& communicator, TAnserStatusResult&, DWORD) {
  communicator.Writer().Init(m_vecRequest.data(), static_cast<DWORD>(m_vecRequest.size()));
  // The sender's state, passed as an int, tells the reader which kind of reply to expect.
  ArmAnserReader(communicator, static_cast<int>(m_eState));
}

CAnserCommandSenderSelectedJob::CAnserCommandSenderSelectedJob()
    : CAnserCommandSender(EAnser_CS::SelectedJob, SELECTED_JOB) {}

DWORD CAnserCommandSenderSelectedJob::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                    TAnserStatusResult&) {
  // The job name is the text from byte 14 up to the first zero byte.
  context.m_pResult->AddValue(CurrentJob, TParameterValue(WidenReplyText(Text(strReply, 14))));
  return SENDER_DONE;
}

CAnserCommandSenderPrinterAlarmStatus::CAnserCommandSenderPrinterAlarmStatus()
    : CAnserCommandSender(EAnser_CS::PrinterAlarmStatus, ALARM_STATUS) {}

DWORD CAnserCommandSenderPrinterAlarmStatus::ParseResponse(const std::string& strReply,
                                                           TStatusQueryContext& context, TAnserStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  // The printer counts as online even when alarms are present.
  result.m_eOperationState = OPERATION_ONLINE;
  const BYTE byFirst = Byte(strReply, 12), bySecond = Byte(strReply, 13);
  if (byFirst != 0) AddAlarm(byFirst, result);
  // A second code is skipped when it is zero or repeats the first, so the same alarm is not added
  // twice.
  if (bySecond != 0 && bySecond != byFirst) AddAlarm(bySecond, result);
  return SENDER_DONE;
}

CAnserCommandSenderPrinterInformation::CAnserCommandSenderPrinterInformation()
    : CAnserCommandSender(EAnser_CS::PrinterInformation, PRINTER_INFORMATION) {}

DWORD CAnserCommandSenderPrinterInformation::ParseResponse(const std::string& strReply,
                                                           TStatusQueryContext& context, TAnserStatusResult&) {
  // The model in four bytes (leading zeros dropped), then the version as four numbers: "A1 1.2.3.4".
  std::string strModel = strReply.substr(std::min<size_t>(16, strReply.size()), 4);
  // The starting offset is capped at the reply's size, so a short reply gives an empty model
  // rather than an exception; leading zero bytes are dropped, so 00 00 'A' '1' becomes "A1".
  strModel.erase(0, strModel.find_first_not_of('\0'));
  std::string strText = strModel + " ";
  for (size_t i = 20; i < 24; ++i)
    strText += (i > 20 ? "." : "") + std::to_string(static_cast<signed char>(Byte(strReply, i)));
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(WidenReplyText(strText)));
  return SENDER_DONE;
}

CAnserCommandSenderInkInformation::CAnserCommandSenderInkInformation(BYTE byHead)
    : CAnserCommandSender(byHead == 0 ? EAnser_CS::InkInformation_Head1 : EAnser_CS::InkInformation_Head2, [byHead] {
        std::vector<BYTE> vecRequest = INK_INFORMATION;
        // Head 0 selects the Head1 state; any other value selects Head2.
        vecRequest.back() = byHead;
        return vecRequest;
      }()) {}

DWORD CAnserCommandSenderInkInformation::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                       TAnserStatusResult&) {
  // A zero at byte 13 means the reply has no cartridge information, and nothing is added.
  if (Byte(strReply, 13) == 0) return SENDER_DONE;  // no cartridge information
  // A value of 1 at byte 12 selects the second cartridge; anything else selects the first.
  const EConsumableID eCartridge = Byte(strReply, 12) == 1 ? Cartridge2 : Cartridge1;
  TStatusResult& result = *context.m_pResult;
  // The id is up to 256 bytes of text from offset 311, then " - ", then the text from offset 55.
  const std::string strId = Text(strReply, 311, 256) + " - " + Text(strReply, 55);
  result.AddConsumableValue(eCartridge, Id, TParameterValue(WidenReplyText(strId)));
  result.AddConsumableValue(eCartridge, Level,
                            TParameterValue(int64_t{static_cast<signed char>(Byte(strReply, 14))}, UNIT_PERCENT));
  result.AddConsumableValue(eCartridge, RemainingVolume, TParameterValue(int64_t{BigEndian(strReply, 53, 2)}, UNIT_ML));
  result.AddConsumableValue(eCartridge, SerialNumber, TParameterValue(int64_t{BigEndian(strReply, 25, 4)}, UNIT_NONE));
  return SENDER_DONE;
}

CAnserCommandSenderGetPrintingStatus::CAnserCommandSenderGetPrintingStatus()
    : CAnserCommandSender(EAnser_CS::GetPrintingStatus, PRINTING_STATUS) {}

DWORD CAnserCommandSenderGetPrintingStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                          TAnserStatusResult&) {
  // Each production line's record takes 68 bytes; only a reply holding all of them counts.
  TStatusResult& result = *context.m_pResult;
  const BYTE byLines = Byte(strReply, 12);
  // The frame's length field sits at bytes 4 and 5.
  const WORD wLength = static_cast<WORD>(BigEndian(strReply, 4, 2));
  // With 2 lines, the length must be 143: 143 - 6 = 137 = 68 × 2 + 1. A length below 6 wraps
  // around as a WORD and cannot match.
  if (byLines == 0 || static_cast<WORD>(wLength - 6) != 68 * byLines + 1) {
    // A reply with no lines or a wrong length sets only online, without counts.
    result.m_eOperationState = OPERATION_ONLINE;
    return SENDER_DONE;
  }
  result.AddValue(BatchPrintCount, TParameterValue(int64_t{BigEndian(strReply, 29, 4)}, UNIT_NONE));
  result.AddValue(TotalPrintCount, TParameterValue(int64_t{BigEndian(strReply, 33, 4)}, UNIT_NONE));
  result.AddValue(PrintThroughput, TParameterValue(int64_t{BigEndian(strReply, 41, 4)}, UNIT_PPM));
  // Only a reply that holds every line's record sets the printing state.
  result.m_eOperationState = OPERATION_PRINTING;
  return SENDER_DONE;
}
