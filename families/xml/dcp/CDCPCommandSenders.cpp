/*
 * Sends the XML envelope status queries and turns the printer's reply into the query's result.
 * Init takes the subclass's Request, builds its envelope and, when bPing is set, a Ping envelope
 * behind it. It writes the bytes and arms the DCP reader with the request's state, so the reader
 * knows which reply ends the read. Each ParseResponse loads the framed envelopes with pugixml and
 * searches them with XPath, returning SENDER_FAILED when the text is not well-formed. Results go
 * into context.m_pResult as status entries, values, consumable levels or the operation state.
 */
#include "CDCPCommandSenders.h"

#include "CDCPResponseReader.h"
#include "DCPMessages.h"
#include "DCPStatusCodes.h"
#include "xml/NumberText.h"

#include <pugixml.hpp>

namespace {

// The ping's act number; the reader counts a ping-terminated reply as complete on a CmdOK carrying
// this same act.
const wchar_t PING_NAME[] = L"Ping";
const wchar_t PING_ACT[] = L"50010";
const wchar_t MISSING_ERROR_ID[] = L"Missing Error ID";
const wchar_t CONTROLLER_SOFTWARE[] = L"Controller Software";
const wchar_t RIBBON_SUPPLY[] = L"suppliesUpdateRibbonRemainingPercentage";
// "<x><y><n>_INK_REMAINING": the digit n at position 2 names the cartridge.
const std::wstring INK_REMAINING = L"INK_REMAINING";
// INK_REMAINING is 13 characters and begins at 4, so it ends exactly at the 17th character of a
// cartridge supply ID.
constexpr size_t INK_SUPPLY_LENGTH = 17;
constexpr size_t INK_REMAINING_AT = 4;
constexpr size_t CARTRIDGE_DIGIT_AT = 2;
// A print head's StringID starts "PH" and the head's number: the status is the rest.
constexpr size_t PRINTHEAD_PREFIX_LENGTH = 3;

// The reply's envelopes in one document; false when it is not well-formed.
bool LoadReply(const std::string& strReply, pugi::xml_document& document) {
  // Side-by-side envelopes have no single root, so they are wrapped in one; the parsers below then
  // walk the first child's children as the envelopes.
  return static_cast<bool>(document.load_string(WrapInRoot(strReply).c_str()));
}

// Only the first match of the XPath, searched from the given node, is returned; a miss yields a
// null node, which the callers test.
pugi::xml_node FirstNode(const pugi::xml_node& from, const wchar_t* pszPath) { return from.select_node(pszPath).node(); }

// A number field as the standard decimal conversion reads it; a text that is none throws.
int NumberOf(const pugi::xml_node& node) { return TextToInt(NarrowAscii(node.text().get())); }

// Sets bKnown false for an ID it does not recognise, so the caller can skip it. A 17-character ID
// with INK_REMAINING at 4 and '3' at 2 gives Cartridge3; the same shape with any other character
// there gives Ink.
EConsumableID SupplyConsumable(const std::wstring& strSupply, bool& bKnown) {
  bKnown = true;
  if (strSupply == RIBBON_SUPPLY) return Ribbon;
  if (strSupply.size() == INK_SUPPLY_LENGTH && strSupply.compare(INK_REMAINING_AT, INK_REMAINING.size(), INK_REMAINING) == 0) {
    switch (strSupply[CARTRIDGE_DIGIT_AT]) {
      case L'1': return Cartridge1;
      case L'2': return Cartridge2;
      case L'3': return Cartridge3;
      case L'4': return Cartridge4;
      default: return Ink;
    }
  }
  bKnown = false;
  return Ink;
}

// Groups the PackML state number into the coarser operation states; any number outside 1 to 11
// gives OPERATION_UNKNOWN.
EOperationState PackMLState(int nState) {
  switch (nState) {
    case 1: case 9: return OPERATION_OFFLINE;
    case 2: case 11: return OPERATION_PAUSED;
    case 3: case 7: case 8: case 10: return OPERATION_BUSY;
    case 4: case 5: return OPERATION_ONLINE;
    case 6: return OPERATION_PRINTING;
    default: return OPERATION_UNKNOWN;
  }
}

}  // namespace

// The request and the optional ping go out in one write. The cast assumes the communicator came
// from CreateDCPCommunicator, whose reader is a CDCPResponseReader.
void CDCPCommandSenderXml::Init(CPortCommunicator& communicator, TDCPStatusResult&, DWORD) {
  const TRequest request = Request();
  std::wstring strEnvelopes = BuildEnvelope(request.pszName, request.pszAct, request.pszBody);
  if (request.bPing) strEnvelopes += BuildEnvelope(PING_NAME, PING_ACT, L"");
  const std::string strBytes = EnvelopeBytes(strEnvelopes);
  communicator.Writer().Init(strBytes.data(), static_cast<DWORD>(strBytes.size()));
  static_cast<CDCPResponseReader&>(communicator.Reader()).Arm(request.eState);
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderStatus::Request() const {
  return {L"RequestActiveEvents", L"50000", L"<EventRequired>ALL</EventRequired>", true, DCP_XML_Status};
}

DWORD CDCPCommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  TStatusResult& result = *context.m_pResult;
  // Each child of the wrapper root is one envelope; only its first ErrorEvent is read, and an
  // envelope without one is skipped.
  for (const pugi::xml_node& envelope : document.first_child().children()) {
    const pugi::xml_node event = FirstNode(envelope, L".//ErrorEvent");
    if (!event) continue;
    std::wstring strId = event.child(L"StringID").text().get();
    // Drops the print-head prefix, so "PH1XYZ" becomes "XYZ"; an ID of just "PH" becomes empty and
    // is reported as MISSING_ERROR_ID.
    if (strId.compare(0, 2, L"PH") == 0) strId.erase(0, std::min(strId.size(), PRINTHEAD_PREFIX_LENGTH));
    EStatusID eID = UnknownError;
    DWORD nCode = DCP_UNKNOWN_CODE;
    // An ID absent from the status code table stays UnknownError with DCP_UNKNOWN_CODE, so unknown
    // events differ only by their text.
    if (const TDCPStatusCode* pRow = FindDCPStatusCode(strId)) {
      eID = pRow->eID;
      nCode = pRow->nShortCode;
    }
    const std::wstring strText = strId.empty() ? MISSING_ERROR_ID : strId;
    // The printer repeats an event in every envelope it still holds.
    bool bSeen = false;
    // Duplicates are matched on both code and text against every entry already in the result,
    // including those added from earlier envelopes.
    for (const TStatusEntry& entry : result.m_vecStatus)
      bSeen |= entry.m_nNativeCode == nCode && entry.m_strHardwareDescription == strText;
    if (!bSeen) result.AddStatusEntry(eID, GetDefaultStatusType(eID), strText, nCode);
  }
  return SENDER_DONE;
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderFirmware::Request() const {
  return {L"RequestVersionInformation", L"50001", L"", false, DCP_XML_Firmware};
}

DWORD CDCPCommandSenderFirmware::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                               TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  // The reader completes on the response in any envelope; an event may come before it.
  const pugi::xml_node response = FirstNode(document, L".//VersionInformationResponse");
  // A reply without the response fails the state rather than reporting no version.
  if (!response) return SENDER_FAILED;
  // Only the first component named Controller Software counts; an empty version there adds
  // nothing, and later components are not looked at.
  for (const pugi::xml_node& component : response.children()) {
    if (std::wstring(component.child(L"ComponentName").text().get()) != CONTROLLER_SOFTWARE) continue;
    const std::wstring strVersion = component.child(L"Version").text().get();
    if (!strVersion.empty()) context.m_pResult->AddValue(FirmwareVersion, TParameterValue(strVersion));
    break;
  }
  return SENDER_DONE;
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderSupplies::Request() const {
  return {L"RequestSuppliesUpdate", L"50002", L"", true, DCP_XML_Supplies};
}

DWORD CDCPCommandSenderSupplies::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                               TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  for (const pugi::xml_node& envelope : document.first_child().children()) {
    // child() of a null node stays null, so a missing event and a missing SuppliesInfo both reach
    // the continue below.
    const pugi::xml_node supply = FirstNode(envelope, L".//SuppliesUpdateEvent").child(L"SuppliesInfo");
    if (!supply) continue;
    bool bKnown = false;
    const EConsumableID eConsumable = SupplyConsumable(supply.child(L"SupplyID").text().get(), bKnown);
    if (!bKnown) continue;
    // A missing or non-numeric PercentageRemaining throws from NumberOf rather than being skipped.
    const int nLevel = NumberOf(supply.child(L"PercentageRemaining"));
    context.m_pResult->AddConsumableValue(eConsumable, Level, TParameterValue(int64_t{nLevel}, UNIT_PERCENT));
  }
  return SENDER_DONE;
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderSelectedJob::Request() const {
  return {L"RequestCurrentJob", L"50003", L"", false, DCP_XML_SelectedJob};
}

DWORD CDCPCommandSenderSelectedJob::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  const pugi::xml_node response = FirstNode(document, L".//CurrentJobResponse");
  if (!response) return SENDER_FAILED;
  // The job name is added even when CurJobInfo or JobName is absent, in which case pugixml gives
  // an empty text.
  context.m_pResult->AddValue(CurrentJob,
                              TParameterValue(std::wstring(response.child(L"CurJobInfo").child(L"JobName").text().get())));
  return SENDER_DONE;
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderPrintCounts::Request() const {
  return {L"RequestCounts", L"50004", L"", false, DCP_XML_PrintCounts};
}

DWORD CDCPCommandSenderPrintCounts::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  const pugi::xml_node counts = FirstNode(document, L".//CountInformation");
  // A reply without CountInformation is not a failure: the counts are simply left out.
  if (!counts) return SENDER_DONE;
  TStatusResult& result = *context.m_pResult;
  result.AddValue(TotalPrintCount, TParameterValue(int64_t{NumberOf(counts.child(L"Total").child(L"Value"))}, UNIT_NONE));
  result.AddValue(BatchPrintCount, TParameterValue(int64_t{NumberOf(counts.child(L"Batch").child(L"Value"))}, UNIT_NONE));
  return SENDER_DONE;
}

CDCPCommandSenderXml::TRequest CDCPCommandSenderState::Request() const {
  return {L"RequestPackMLStatus", L"50005", L"", false, DCP_XML_State};
}

DWORD CDCPCommandSenderState::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                            TDCPStatusResult&) {
  pugi::xml_document document;
  if (!LoadReply(strReply, document)) return SENDER_FAILED;
  const pugi::xml_node event = FirstNode(document, L".//PackMLStatusUpdateEvent");
  if (!event) return SENDER_FAILED;
  // An unmatched number stores OPERATION_UNKNOWN, which ConvertResult does not turn into a status
  // code.
  context.m_pResult->m_eOperationState = PackMLState(NumberOf(event.child(L"State")));
  return SENDER_DONE;
}
