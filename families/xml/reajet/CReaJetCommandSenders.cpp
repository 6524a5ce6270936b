/*
 * Builds and parses the REA JET status queries. Each query wraps its REA-PI command in a
 * Content-Length body and a socket envelope, gives it to the writer and arms the reader's custom
 * framing. Each sender's ParseResponse reads the reply either as a binary device status record or
 * as a REA-PI XML document, and adds the values to the status result. A reply that does not load
 * as XML adds a parse error carrying the document's message.
 */
#include "CReaJetCommandSenders.h"

#include "CReaJetPortReader.h"
#include "CReaPiXmlDocument.h"
#include "ReaJetStatusTable.h"
#include "TReaJetDeviceStatus.h"

#include <algorithm>
#include <cstring>
#include <optional>

// These have external linkage, so they can serve as the template arguments by which each
// CReaJetQuery class names its command.
const char REAJET_GETSTATUS[] = "GETSTATUS";
const char REAJET_GETDEVICEINFO[] = "GETDEVICEINFO";
const char REAJET_GETPRODUCTIONDATA[] = "GETPRODUCTIONDATA";
const char REAJET_GETCARTRIDGES[] = "GETCARTRIDGES";

namespace {

// PRINTHEAD_ID is clamped to 0 through this value, so an id of 7 reports as Cartridge1 + 4 and a
// negative id as Cartridge1.
constexpr DWORD HIGHEST_PRINTHEAD = 4;  // Cartridge5

// A missing node gives an empty string, just as ChildDouble gives 0.0, so an absent field still
// adds a value.
std::wstring ChildText(const pugi::xml_node& node, const wchar_t* pszPath) {
  const pugi::xpath_node selected = node.select_node(pszPath);
  return selected.node() ? std::wstring(selected.node().text().get()) : std::wstring();
}

double ChildDouble(const pugi::xml_node& node, const wchar_t* pszPath) {
  const pugi::xpath_node selected = node.select_node(pszPath);
  return selected.node() ? selected.node().text().as_double() : 0.0;
}

}  // namespace

void CReaJetCommandSenderCommon::QueueRequest(CPortCommunicator& communicator, const std::string& strRequest) {
  const std::string strFrame = FrameSocketMessage(FrameContentLength(strRequest));
  communicator.Writer().Init(strFrame.data(), static_cast<DWORD>(strFrame.size()));
  // No end markers are given: FRAME_CUSTOM leaves the end of the reply to the reader's own check,
  // which begins in the envelope-first state.
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  communicator.Reader().m_nExpectedState = REAJET_EXPECT_ENVELOPE_FIRST;
}

DWORD CReaJetCommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                TReaJetStatusResult&) {
  // Only a reply of exactly the record's size is copied into the record; any other length adds a
  // parse error.
  if (strReply.size() != REAJET_DEVICE_STATUS_SIZE) return AddReaJetParseError(context, L"Wrong status returned");
  TReaJetDeviceStatus record;
  memcpy(&record, strReply.data(), sizeof(record));
  AddReaJetDeviceStatus(*context.m_pResult, record);
  return SENDER_DONE;
}

DWORD CReaJetCommandSenderGetDeviceInfo::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                       TReaJetStatusResult&) {
  CReaPiXmlDocument document;
  if (!document.Load(strReply)) return AddReaJetParseError(context, document.m_strError);
  std::wstring strFirmware;
  // A reply without a Firmware element fails the state and adds no parse error entry.
  if (!GetXPathText(document, L"REA-JET/REA-PI/Command/Data/Firmware", strFirmware)) return SENDER_FAILED;
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(strFirmware));
  return SENDER_DONE;
}

DWORD CReaJetCommandSenderGetProductionData::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                           TReaJetStatusResult&) {
  CReaPiXmlDocument document;
  if (!document.Load(strReply)) return AddReaJetParseError(context, document.m_strError);
  std::optional<int> nLargest;
  for (const pugi::xpath_node& printhead : document.m_document.select_nodes(L"REA-JET/REA-PI/Command/Data/Printhead")) {
    const int nCounter = GetXPathInt(printhead.node(), L"SystemPrintCounter");
    // Keeps the largest counter over all printheads. For example, counters 120, 450 and 300 give
    // 450, and a reply with no printhead gives 0.
    if (!nLargest || nCounter > *nLargest) nLargest = nCounter;
  }
  context.m_pResult->AddValue(TotalPrintCount, TParameterValue(static_cast<int64_t>(nLargest.value_or(0)), UNIT_NONE));
  return SENDER_DONE;
}

DWORD CReaJetCommandSenderGetCartridgesData::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                           TReaJetStatusResult&) {
  CReaPiXmlDocument document;
  if (!document.Load(strReply)) return AddReaJetParseError(context, document.m_strError);
  TStatusResult& result = *context.m_pResult;
  for (const pugi::xpath_node& selected : document.m_document.select_nodes(L"//REA-JET/REA-PI/Command/Data/CARTRIDGE")) {
    const pugi::xml_node cartridge = selected.node();
    const int nPrinthead = std::clamp(GetXPathInt(cartridge, L"PRINTHEAD_ID"), 0, static_cast<int>(HIGHEST_PRINTHEAD));
    const EConsumableID eCartridge = static_cast<EConsumableID>(Cartridge1 + nPrinthead);
    result.AddConsumableValue(eCartridge, Id,
                              TParameterValue(static_cast<int64_t>(GetXPathInt(cartridge, L"InkID")), UNIT_NONE));
    result.AddConsumableValue(eCartridge, Level, TParameterValue(ChildDouble(cartridge, L"GAUGE_PERCENT"), UNIT_PERCENT));
    result.AddConsumableValue(eCartridge, SerialNumber, TParameterValue(ChildText(cartridge, L"Serialnumber")));
    result.AddConsumableValue(eCartridge, ChangeDate,
                              TParameterValue(TDateText{FormatDateText(ChildText(cartridge, L"FillDate"), 2)}));
    result.AddConsumableValue(eCartridge, ExpiryDate,
                              TParameterValue(TDateText{FormatDateText(ChildText(cartridge, L"BestBefore"), 2)}));
    // The usage comes in picolitres, or in nanolitres when the unit says so.
    double dUsage = ChildDouble(cartridge, L"InkUsagePerPrint");
    const pugi::xpath_node usage = cartridge.select_node(L"InkUsagePerPrint");
    // For example, 2.5 with unit nl becomes 2500. The value is then truncated toward zero, so 0.4
    // picolitres reports as 0.
    if (usage.node() && std::wstring(usage.node().attribute(L"unit").value()) == L"nl") dUsage *= 1000;
    result.AddConsumableValue(eCartridge, ConsumptionRate,
                              TParameterValue(static_cast<int64_t>(dUsage), UNIT_PICOLITRES_PER_PRINT));
    result.AddConsumableValue(eCartridge, RemainingVolume,
                              TParameterValue(static_cast<int64_t>(GetXPathInt(cartridge, L"LABELSPRINTABLE")), UNIT_NONE));
  }
  return SENDER_DONE;
}
