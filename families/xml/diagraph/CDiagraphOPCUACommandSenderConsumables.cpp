/*
 * Turns the PrintHead children of the ConsumableData reply element into cartridge values. Each
 * printhead in document order becomes the next cartridge, starting at Cartridge1, with its ink
 * level in percent and its ink expiry as a local date. An expiry that cannot be converted goes to
 * the handler's log instead.
 */
#include "CDiagraphOPCUACommandSenderConsumables.h"

#include "Log.h"

#include <ctime>
#include <string>

namespace {

constexpr DWORD CARTRIDGE_COUNT = 8;

}  // namespace

// The year is tm_year + 1900 and the month tm_mon + 1, since tm counts months from 0. The three
// parts are joined by hyphens without padding, so a single-digit month or day stays one digit.
std::optional<std::wstring> DiagraphExpiryDate(long long llSeconds) {
  if (llSeconds < 0) return std::nullopt;
  const __time64_t tTime = llSeconds;
  tm local{};
  if (_localtime64_s(&local, &tTime) != 0) return std::nullopt;
  return std::to_wstring(local.tm_year + 1900) + L"-" + std::to_wstring(local.tm_mon + 1) + L"-" +
         std::to_wstring(local.tm_mday);
}

void CDiagraphOPCUACommandSenderConsumables::Parse(const pugi::xml_document& document, TStatusResult& result,
                                                   TDiagraphOPCUAStatusResult& data) {
  const pugi::xml_node consumables = document.select_node(L".//ConsumableData").node();
  DWORD nHead = 0;
  for (const pugi::xml_node& head : consumables.children(L"PrintHead")) {
    // Only CARTRIDGE_COUNT printheads are read; a ninth and any later one are ignored.
    if (nHead == CARTRIDGE_COUNT) break;
    // nHead is raised here, so from this point it is 1-based. The first printhead is Cartridge1,
    // and its log line names PrintHead 1.
    const EConsumableID eCartridge = static_cast<EConsumableID>(Cartridge1 + nHead++);
    if (const pugi::xml_attribute level = head.attribute(L"InkLevel"))
      result.AddConsumableValue(eCartridge, Level, TParameterValue(static_cast<int64_t>(level.as_int()), UNIT_PERCENT));
    const pugi::xml_attribute expiry = head.attribute(L"InkExpirationDate");
    if (!expiry) continue;
    // A non-numeric attribute reads as 0 through as_int; a negative value gives no date and
    // reaches the log below.
    const std::optional<std::wstring> strDate = DiagraphExpiryDate(expiry.as_int());
    if (strDate) {
      result.AddConsumableValue(eCartridge, ExpiryDate, TParameterValue(TDateText{*strDate}));
    } else if (data.pLog) {
      // The log line is written only when the machine was given a log; otherwise the value is
      // dropped silently.
      const std::string strLine =
          "InkExpirationDate not representable as a local date, ignored: " + std::to_string(expiry.as_int()) +
          " (PrintHead " + std::to_string(nHead) + ")";
      data.pLog->Log(strLine.c_str());
    }
  }
}
