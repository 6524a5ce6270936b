#pragma once
// A simulated Diagraph printer of the OPC UA family. It answers three commands, each an element
// <Command Name='...'></Command>, with one element inside a response envelope:
//   GetStatusInformation      <StatusData State Label ProductCount><StatusList>...</StatusList></StatusData>
//   GetPrintheadConsumeables  <ConsumableData><PrintHead InkLevel InkExpirationDate/>...</ConsumableData>
//   GetPrinterConfiguration   <ConfigurationData Firmware></ConfigurationData>
// The job's XML commands (FileTransfer, Print, ...) are taken without an answer. Every attribute
// can be left out, any answer replaced by other bytes in any chunks.

#include "SimulatedPrinter.h"

#include <map>
#include <optional>

class CDiagraphPrinter : public CSimulatedPrinter {
public:
  // One element of the status list: its name (Error, Warning, ...), its ID text and its Text.
  struct TCondition {
    std::string strElement;
    std::string strId;
    std::optional<std::string> strText;
  };
  struct THead {
    std::optional<std::string> strInkLevel;
    std::optional<std::string> strExpiration;  // seconds since 1970, as the printer writes them
  };

  void SetState(std::optional<std::string> strState);
  void SetLabel(std::optional<std::string> strLabel);
  void SetProductCount(std::optional<std::string> strCount);
  void SetConditions(std::vector<TCondition> vecConditions);
  void SetHeads(std::vector<THead> vecHeads);
  void SetFirmware(std::optional<std::string> strFirmware);
  // The answer to a command name replaced by these bytes.
  void SetRawAnswer(const std::string& strCommand, const TReply& reply);

  int Requests(const std::string& strCommand) const;
  std::vector<std::string> RequestOrder() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string AnswerLocked(const std::string& strCommand) const;

  std::optional<std::string> m_strState = "Idle";
  std::optional<std::string> m_strLabel = "Carton";
  std::optional<std::string> m_strProductCount = "420";
  std::vector<TCondition> m_vecConditions;
  std::vector<THead> m_vecHeads;
  std::optional<std::string> m_strFirmware = "5.1.7";
  std::map<std::string, TReply> m_mapRawAnswers;
  std::vector<std::string> m_vecRequests;
  std::string m_strPending;
};
