/*
 * Asks an XML-status printer for its state and turns the reply into a status result. Init queues a
 * StatusRequest document whose type is "full" or "basic", fixed at construction, and sets up the
 * reader for the reply. ParseResponse then parses the reply and maps the operation state and each
 * status message onto status ids. It hands every parameter, top-level or under a consumable, to
 * ParseParameter, which reads the value by the kind that ValueKind assigns to its id.
 */
#include "CXMLCommandSenderStatus.h"

#include "xml/NumberText.h"
#include "XmlStatusWords.h"

#include <cmath>
#include <stdexcept>

namespace {

// How a parameter's Value is read, by its EParameterID.
enum EXmlValueKind { XML_VALUE_INTEGER, XML_VALUE_FLOAT, XML_VALUE_STRING, XML_VALUE_DATE, XML_VALUE_DATETIME };

EXmlValueKind ValueKind(EParameterID eParameter) {
  switch (eParameter) {
    case Level: case BatchProductCount: case TotalProductCount: case BatchPrintCount: case TotalPrintCount:
    case PrintEfficiency: case LongtermPrintEfficiency: case PrintThroughput: case LongtermPrintThroughput:
    case RemainingVolume: case RemainingTime: case BatteryLevel: case BatteryHealthLevel: case TotalJetRunTime:
      return XML_VALUE_INTEGER;
    case Id: case SerialNumber: case FirmwareVersion: case CurrentJob: case LaserEmissionSource: case TotalCount:
    case PartNumber:
      return XML_VALUE_STRING;
    case ExpiryDate: case ChangeDate:
      return XML_VALUE_DATE;
    case JobSelectionDate:
      return XML_VALUE_DATETIME;
    default:  // 0 (an Id in no list), ConsumptionRate, TotalPrintLength and the other measurements
      return XML_VALUE_FLOAT;
  }
}

// The value text as the C library reads numbers: each character cut to one byte.
std::string Narrow(const std::wstring& strText) {
  std::string strNarrow;
  strNarrow.reserve(strText.size());
  // Each wchar_t keeps only its low byte, so only characters up to 0xFF come through unchanged.
  for (wchar_t ch : strText) strNarrow += static_cast<char>(ch);
  return strNarrow;
}

// A number truncated toward zero; one beyond the 64-bit range has no integer value.
int64_t TruncateToInt64(double dValue) {
  constexpr double TWO_POW_63 = 9223372036854775808.0;
  const double dTruncated = std::trunc(dValue);
  // Written as a negated in-range test so that NaN, which fails every comparison, also throws: 3.9
  // gives 3, -3.9 gives -3, and 1e19 throws.
  if (!(dTruncated >= -TWO_POW_63 && dTruncated < TWO_POW_63)) throw std::out_of_range("stod argument out of range");
  return static_cast<int64_t>(dTruncated);
}

bool IsElementWith(const pugi::xml_node& node, const wchar_t* pszAttribute) {
  // A node counts only if it is an element and has the attribute, so text nodes, comments and
  // elements without it are skipped.
  return node.type() == pugi::node_element && node.attribute(pszAttribute);
}

}  // namespace

CXMLCommandSenderStatus::CXMLCommandSenderStatus(DWORD dwFull)
    : m_strType(dwFull ? "full" : "basic") {}

void CXMLCommandSenderStatus::Init(CPortCommunicator& communicator, TXMLStatusResult&, DWORD) {
  const std::string strRequest =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<StatusRequest xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:noNamespaceSchemaLocation=\"request.xsd\">\r\n"
      "  <version>2.2</version>\r\n"
      "  <type>" + m_strType + "</type>\r\n"
      "  <language>English</language>\r\n"
      "</StatusRequest>\r\n";
  communicator.Writer().Init(strRequest.data(), static_cast<DWORD>(strRequest.size()));
  CPortReader& reader = communicator.Reader();
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = 0;
}

DWORD CXMLCommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TXMLStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(strReply.data(), strReply.size());
  if (!parsed) {
    std::wstring strText;
    // The parser's description is widened one byte per character into the wide status text.
    for (const char* p = parsed.description(); *p; ++p) strText += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    result.AddStatus(SyntaxError, strText);
    return SENDER_FAILED;
  }

  // Operation state and statuses are read only inside a StatusResponse element, while the
  // parameters and consumables below are read wherever they appear in the document.
  if (document.select_node(L".//StatusResponse")) {
    if (const pugi::xpath_node state = document.select_node(L".//OperationState"))
      result.m_eOperationState = XmlOperationStateFromString(state.node().first_child().value());
    if (const pugi::xpath_node statuses = document.select_node(L".//Statuses")) {
      for (const pugi::xml_node& status : statuses.node().children()) {
        if (!IsElementWith(status, L"Message")) continue;
        const std::wstring strMessage = status.attribute(L"Message").value();
        EStatusID eID;
        if (FindGenericStatus(strMessage, eID)) {
          // A known message has its own type, whatever the printer calls it.
          result.AddStatusWithType(eID, GetDefaultStatusType(eID), strMessage);
          continue;
        }
        // An unrecognised message is kept under an unknown id chosen by the printer's type: info
        // or hidden gives UnknownInfo, either warning kind gives UnknownWarning, and every other
        // type gives UnknownError.
        const EStatusType eType = XmlStatusTypeFromString(status.attribute(L"Type").value());
        switch (eType) {
          case STATUS_TYPE_INFO:
          case STATUS_TYPE_HIDDEN:
            eID = UnknownInfo;
            break;
          case STATUS_TYPE_WARNING:
          case STATUS_TYPE_WARNING_STOPPED:
            eID = UnknownWarning;
            break;
          default:
            eID = UnknownError;
            break;
        }
        result.AddStatusWithType(eID, eType, strMessage);
      }
    }
  }

  // Top-level parameters belong to the device, so they are passed with consumable 0.
  if (const pugi::xpath_node parameters = document.select_node(L".//Parameters"))
    for (const pugi::xml_node& parameter : parameters.node().children())
      if (IsElementWith(parameter, L"Id")) ParseParameter(context, parameter, static_cast<EConsumableID>(0));
  if (const pugi::xpath_node consumables = document.select_node(L".//Consumables")) {
    for (const pugi::xml_node& consumable : consumables.node().children()) {
      if (!IsElementWith(consumable, L"Id")) continue;
      // Each consumable's id is read once and applied to all of its own child parameters that
      // carry an Id.
      const EConsumableID eConsumable = XmlConsumableIDFromString(consumable.attribute(L"Id").value());
      for (const pugi::xml_node& parameter : consumable.children())
        if (IsElementWith(parameter, L"Id")) ParseParameter(context, parameter, eConsumable);
    }
  }
  return SENDER_DONE;
}

void CXMLCommandSenderStatus::ParseParameter(TStatusQueryContext& context, const pugi::xml_node& parameter,
                                             EConsumableID eConsumable) {
  TStatusResult& result = *context.m_pResult;
  const EParameterID eParameter = XmlParameterIDFromString(parameter.attribute(L"Id").value());
  const std::wstring strValue = parameter.attribute(L"Value").value();
  const EParameterUnit eUnit = XmlParameterUnitFromString(parameter.attribute(L"Unit").value());
  TParameterValue value;
  // The unit is attached only to numeric values; strings and dates ignore it.
  switch (ValueKind(eParameter)) {
    case XML_VALUE_DATE:
      // Dates belong to a consumable, the device's to consumable 0.
      result.AddConsumableValue(eConsumable, eParameter, TParameterValue(TDateText{strValue}));
      return;
    case XML_VALUE_DATETIME:
      result.AddValue(eParameter, TParameterValue(TDateTimeText{strValue}));
      return;
    case XML_VALUE_STRING:
      value = TParameterValue(strValue);
      break;
    case XML_VALUE_INTEGER:
      // Integers are read as doubles and truncated toward zero, so a Value of "12.7" is stored as
      // 12 with its unit.
      value = TParameterValue(TruncateToInt64(TextToDouble(Narrow(strValue))), eUnit);
      break;
    case XML_VALUE_FLOAT:
      value = TParameterValue(TextToDouble(Narrow(strValue)), eUnit);
      break;
  }
  // Consumable 0 means the device itself, so such values go to the device's list instead of a
  // consumable's.
  if (eConsumable == 0)
    result.AddValue(eParameter, value);
  else
    result.AddConsumableValue(eConsumable, eParameter, value);
}
