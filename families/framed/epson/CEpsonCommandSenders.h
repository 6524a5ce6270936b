#pragma once
// The Epson status queries. Each sends one "~H(" query without terminator and reads its STX ... ETX
// reply into the query's TStatusResult: status replies end in a two- or three-letter code behind
// the last comma, counters in a decimal number, and the ink, cleaning, warning and cartridge
// replies in a comma-separated list behind a two-letter name ("IQ,", "MN,", "WN,", "IA,").

#include "CEpsonMachine.h"

#include <span>
#include <string>
#include <vector>

// One code the printer can answer: the native code for the status block, the status it reports
// and the code text as the printer sends it.
struct TEpsonStatusCode {
  int32_t nNativeCode;
  EStatusID eID;
  const wchar_t* pszCode;
};

constexpr size_t EPSON_INK_COLOURS = 4;  // black, cyan, magenta, yellow: the order of every list

extern const TEpsonStatusCode g_aEpsonErrorCodes[23];
extern const TEpsonStatusCode g_aEpsonOperationCodes[10];
extern const TEpsonStatusCode g_aEpsonBufferCodes[1];
extern const TEpsonStatusCode g_aEpsonPanelCodes[3];
extern const TEpsonStatusCode g_aEpsonInkSemaphoreCodes[EPSON_INK_COLOURS][2];
extern const TEpsonStatusCode g_aEpsonCleaningSemaphoreCodes[2];
extern const TEpsonStatusCode g_aEpsonWarningCodes[9];

// The consumables of the ink lists, in their order.
extern const EConsumableID g_aEpsonInkConsumables[EPSON_INK_COLOURS];

// Base of every Epson query, with the reply parsers they share. A parser answers SENDER_DONE or
// SENDER_FAILED. A query is never repeated: the base's retry rule (none) applies.
class CEpsonCommandSenderCommon : public CCommandSenderBaseTemplate<TEpsonStatusResult> {
public:
  bool IsFramedResponse() override { return true; }

  // The code behind the last comma, up to the last ETX, looked up in the table; the ignored code
  // (the printer's "nothing to report") adds nothing. Fails for a reply shorter than 12 bytes.
  static DWORD ParseCodeReply(const std::string& strReply, TStatusResult& result,
                              std::span<const TEpsonStatusCode> table, const wchar_t* pszIgnore);
  // The decimal number behind the last comma, divided by the divisor (fraction dropped), as a
  // device parameter. Fails for a reply shorter than 12 bytes or without such a number field.
  static DWORD ParseNumberReply(const std::string& strReply, TStatusResult& result, EParameterID eParameter,
                                EParameterUnit eUnit, int64_t nDivisor);
  // The text behind the last comma as the firmware version; fails as ParseNumberReply.
  static DWORD ParseFirmwareReply(const std::string& strReply, TStatusResult& result);
  // The comma-separated fields from behind the first prefix up to the first terminator after it.
  // Fails for a reply shorter than nMinimum, without the prefix or without the terminator, and
  // when there are fewer than four fields (the fields found are returned all the same).
  static DWORD SplitReplyFields(const std::string& strReply, const char* pszPrefix, const char* pszTerminator,
                                size_t nMinimum, std::vector<std::string>& vecFields);
  // The four ink levels of an "IQ," list up to the terminator, in percent.
  static DWORD ParseInkLevels(const std::string& strReply, TStatusResult& result, const char* pszTerminator);
  // The semaphore of one colour's field of an ink list: its status, and its level when the
  // colour has none yet.
  static void ParseInkSemaphore(const std::vector<std::string>& vecFields, size_t nColour, TStatusResult& result);
  // "year-month-1" from a year field (years since 2003) and a month field; empty when either is 0.
  static std::wstring MakeExpiryDate(const std::string& strYearField, const std::string& strMonthField);
  // The level a semaphore stands for: "RH" 100, "RM" 60, "RL" 40, "RN" 15, "RR" and "NA" 0; -1 for
  // any other text.
  static int GetSemaphoreLevel(const std::string& strSemaphore);

protected:
  // Queues the query and arms the reader for the reply of this state.
  static void Ask(CPortCommunicator& communicator, const char* pszQuery, EEPSON_CS eReplyKind);
};

#define EPSON_SENDER(NAME)                                                                           \
  class NAME : public CEpsonCommandSenderCommon {                                                    \
  public:                                                                                            \
    void Init(CPortCommunicator& communicator, TEpsonStatusResult& data, DWORD dwFlag) override;    \
    DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,                   \
                        TEpsonStatusResult& data) override;                                          \
  }

// "~H(SEA,E": the error code.
EPSON_SENDER(CEpsonCommandSenderStatusError);
// "~H(SMA,S": the operation mode.
EPSON_SENDER(CEpsonCommandSenderOperationMode);
// "~H(SPB,F": whether the receive buffer is full.
EPSON_SENDER(CEpsonCommandSenderBufferFullHSPB_F);
// "~H(IMF,V": the firmware version.
EPSON_SENDER(CEpsonCommandSenderFirmware);
// "~H(SCN,L": the labels printed.
EPSON_SENDER(CEpsonCommandSenderTotalPrintCount);
// "~H(SCN,C": the length printed, in centimetres.
EPSON_SENDER(CEpsonCommandSenderTotalPrintLength);
// "~H(ZIQ": the four ink levels.
EPSON_SENDER(CEpsonCommandSenderInkLevelKCMY_IQ);
// "~H(ZIC": the four ink levels and the cartridges' expiry years and months, one list a line.
EPSON_SENDER(CEpsonCommandSenderInkLevelExpiryKCMY_IC);
// "~H(Z MN": the level of the maintenance (cleaning) box.
EPSON_SENDER(CEpsonCommandSenderCleaningCartridgeLevel);
// "~H(QIQ": the four ink semaphores.
EPSON_SENDER(CEpsonCommandSenderColorSemaphoreInk_QIQ);
// "~H(QMN": the maintenance box semaphore.
EPSON_SENDER(CEpsonCommandSenderColorSemaphoreCleaning_QMN);
// "~H(QWN": the warnings.
EPSON_SENDER(CEpsonCommandSenderStatusWarning);
// "~H(ZIA": the four cartridge ids.
EPSON_SENDER(CEpsonCommandSenderCartridgeIdHZIA);
// "~H(SPA,O": the operation panel state.
EPSON_SENDER(CEpsonCommandSenderPanelOperation);

#undef EPSON_SENDER
