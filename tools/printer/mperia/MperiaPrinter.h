#pragma once
// A simulated Mperia ink-jet controller. Every exchange is an XML request, ended by "</request>"
// and a line end, answered by a response document:
//   <getInstStatus instName='Line'/>   the installation's conditions, one empty element each
//   <getInkLevels instName='Line'/>    the inkLevel fractions of the installation's heads
//   <getSelected instName='Line'/>     the selected message, with its folder, in attribute msg
//   <getPrintCount instName='Line'/>   the total print count; with msg='Line\Message' the batch count
//   <version instName='Line'/>         the firmware, in attribute version
// Any other request is a message of a print job: the controller imports it and selects it, and
// answers with <import messages='1'/> and <select ok='1'/> (each value, or each element, can be
// changed). Any answer can be replaced by other bytes in any chunks.

#include "SimulatedPrinter.h"

#include <map>
#include <optional>

class CMperiaPrinter : public CSimulatedPrinter {
public:
  // One request as the controller read it; attribute values with their entities decoded.
  struct TRequest {
    std::string strCommand;  // "getInstStatus" ... "version", or "message"
    std::string strInstallation;
    std::optional<std::string> strMessage;  // the msg attribute
    std::string strText;                    // the whole request as received
  };

  CMperiaPrinter();

  // Names of the condition elements inside <status>.
  void SetConditions(std::vector<std::string> vecNames);
  // The inkLevel texts of each head.
  void SetInkLevels(std::vector<std::vector<std::string>> vecHeads);
  // The selected message's msg attribute; none leaves the attribute out.
  void SetSelected(std::optional<std::string> strMessage);
  void SetCounts(std::string strTotal, std::string strBatch);
  void SetVersion(std::optional<std::string> strVersion);
  // The verdict on a job's message: the values of import/@messages and select/@ok; none leaves
  // the element out.
  void SetMessageVerdict(std::optional<std::string> strImport, std::optional<std::string> strSelect);
  // The answer to a command ("message" for a job's messages) replaced by these bytes.
  void SetRawAnswer(const std::string& strCommand, const TReply& reply);

  std::vector<TRequest> Requests() const;
  int Requests(const std::string& strCommand) const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string AnswerLocked(const TRequest& request) const;

  std::vector<std::string> m_vecConditions;
  std::vector<std::vector<std::string>> m_vecInkLevels;
  std::optional<std::string> m_strSelected;
  std::string m_strTotal, m_strBatch;
  std::optional<std::string> m_strVersion;
  std::optional<std::string> m_strImport, m_strSelect;
  std::map<std::string, TReply> m_mapRawAnswers;
  std::vector<TRequest> m_vecRequests;
  std::string m_strPending;
};
