/*
 * Reads two hexadecimal flag words from a status reply and turns each set bit listed in a table
 * into one status entry carrying the table's message number. Parse reads MAINSTATE before STATE.
 * If STATE is missing or unreadable, the entries already added for MAINSTATE stay in the result
 * beside the SyntaxError.
 */
#include "CKBAStatus.h"

#include "xml/NumberText.h"
#include "TextFunctions.h"

#include <cstdio>

const std::vector<TKBAFlag> g_aKBAMainStateFlags = {
    {0x8, 1, KBA_ControllerReady},
    {0x10, 2, KBA_PrintServerReady},
    {0x80000000, 4, KBA_NotReady},
    {0x1, 5, KBA_ControllerError},
    {0x2, 6, KBA_ControllerWarning},
    {0x4, 7, KBA_InkOrSolventEmpty},
    {0x20, 8, KBA_PrintServerError},
    {0x40, 9, KBA_PrintServerWarning},
    {0x80, 10, KBA_ControllerInkCare},
};

const std::vector<TKBAFlag> g_aKBAStateFlags = {
    {0x10, 3, Printing},
    {0x40000000, 11, KBA_NotReadyStopped},
    {0x20000000, 12, KBA_NotReadyAutostopped},
    {0x10000000, 13, KBA_NotReadyFatalError},
    {0x8000000, 14, KBA_NotReadyInksystem},
    {0x4000000, 15, KBA_NotReadyDatafieldNotFilled},
    {0x1, 16, KBA_PrintDistanceActive},
    {0x2, 17, KBA_Distance1Active},
    {0x4, 18, KBA_Distance2Active},
};

bool ParseFlagWord(const std::string& strReply, TStatusResult& result, const std::string& strTag,
                   const std::vector<TKBAFlag>& vecFlags) {
  const TXmlTagContent content = FindXmlTag(strReply, 0, strTag);
  // The word is written "0x" and hexadecimal digits; the prefix alone is no word.
  constexpr size_t PREFIX_LENGTH = 2;
  if (!content.Found() || content.nLength <= PREFIX_LENGTH) return false;
  // The first two characters are skipped without being checked. For content "0x80000010", the
  // digits read as 0x80000010. That sets KBA_PrintServerReady (message 2) and then KBA_NotReady
  // (message 4), in table order.
  const long long llWord = TextToInt64(
      strReply.substr(static_cast<size_t>(content.nPosition) + PREFIX_LENGTH, content.nLength - PREFIX_LENGTH), 16);
  if (llWord < 0) return false;
  for (const TKBAFlag& flag : vecFlags) {
    if (!(static_cast<unsigned long long>(llWord) & flag.dwMask)) continue;
    char szMask[16];
    // The mask is written in lower-case hexadecimal without leading zeros, so an entry reads, for
    // example, "MAINSTATE, Flag: 0x80000000".
    snprintf(szMask, sizeof(szMask), "%x", static_cast<unsigned>(flag.dwMask));
    result.AddStatusEntry(flag.eID, GetDefaultStatusType(flag.eID), WidenReplyText(strTag + ", Flag: 0x" + szMask),
                          flag.nMessage);
  }
  return true;
}

const char* CKBAStatus::GetRequest() { return "<GP>\n<MAINSTATE></MAINSTATE>\n<SYS>\n<STATE></STATE>\n</SYS>\n</GP>"; }

DWORD CKBAStatus::Parse(const std::string& strReply, TStatusResult& result) {
  if (!ParseFlagWord(strReply, result, "MAINSTATE", g_aKBAMainStateFlags))
    return ReportMissingTag(result, strReply, "MAINSTATE");
  if (!ParseFlagWord(strReply, result, "STATE", g_aKBAStateFlags)) return ReportMissingTag(result, strReply, "STATE");
  return SENDER_DONE;
}
