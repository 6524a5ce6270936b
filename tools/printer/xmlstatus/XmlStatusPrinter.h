#pragma once
// A simulated printer of the XML status protocol. It answers each StatusRequest document with a
// StatusResponse built from its state: the operation state word, status messages, device
// parameters and consumables, all in the protocol's own words. The reply can be replaced by any
// bytes in any chunks (split, malformed), or withheld (SetSilent).

#include "SimulatedPrinter.h"

#include <map>

class CXmlStatusPrinter : public CSimulatedPrinter {
public:
  struct TStatus {
    std::string strMessage;
    std::string strType;  // empty: no Type attribute
  };
  struct TParameter {
    std::string strId, strValue, strUnit;  // an empty unit is left out
  };
  struct TConsumable {
    std::string strId;
    std::vector<TParameter> vecParameters;
  };

  void SetOperationState(const std::string& strWord);
  void SetStatuses(std::vector<TStatus> vecStatuses);
  void SetParameters(std::vector<TParameter> vecParameters);
  void SetConsumables(std::vector<TConsumable> vecConsumables);
  // Every request is answered with these bytes instead of the document; none: the document again.
  void SetRawReply(const TReply& reply);
  void ClearRawReply();

  // The document the printer answers with, declaration included.
  std::string Response() const;
  // Requests received, by the word of their <type> element ("basic", "full").
  int Requests(const std::string& strType) const;
  std::string LastRequest() const;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string ResponseLocked() const;

  std::string m_strOperationState = "online";
  std::vector<TStatus> m_vecStatuses;
  std::vector<TParameter> m_vecParameters;
  std::vector<TConsumable> m_vecConsumables;
  bool m_bRawReply = false;
  TReply m_rawReply;
  std::string m_strPending;
  std::string m_strLastRequest;
  std::map<std::string, int> m_mapRequests;
};
