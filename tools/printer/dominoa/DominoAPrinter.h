#pragma once
// A simulated Domino A-series coder: it answers the four status queries from a state number, two
// level values and a fault number, and keeps messages in numbered stores, each in a numbered slot
// with a name and a text, which it counts, names, shows, selects, adds and updates. A document
// whose name ends in "|PORT:16000" is its second channel: recall data there are answered with ACK,
// or NAK when told.

#include "RequestScanningPrinter.h"

#include <map>
#include <string>
#include <utility>

class CDominoAPrinter : public CRequestScanningPrinter {
public:
  struct TMessage {
    std::wstring strName;
    std::wstring strText;
    std::string strData;   // the data of the store request that put it there
    bool bNameFails = false;  // the name query is answered with the error acknowledgement
  };

  void SetState(WORD wState, WORD wFault = 0);
  void SetLevels(WORD wC7, WORD wC8);
  void PutMessage(BYTE nStore, WORD wSlot, const TMessage& message);
  std::map<WORD, TMessage> Messages(BYTE nStore) const;
  // The store and slot of the last message selected; (0, 0) before any.
  std::pair<BYTE, WORD> Selected() const;
  void RefuseRecallData(bool bRefuse);
  // The bytes received on the second channel.
  std::string RecallData() const;

  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) override;
  BOOL EndDocPort(TLowerPort& port) override;

protected:
  TScan ScanRequest(std::string_view bytes) const override;
  std::string Answer(std::string_view request, const std::string& strKind) override;

private:
  std::string Store(std::string_view request, BYTE nStore, WORD wSlot, size_t cbHeader);

  WORD m_wState = 2003, m_wFault = 0, m_wC7 = 0, m_wC8 = 0;
  std::map<BYTE, std::map<WORD, TMessage>> m_mapStores;
  std::pair<BYTE, WORD> m_selected{0, 0};
  bool m_bSecondChannel = false;
  bool m_bRefuseRecall = false;
  std::string m_strRecallData;
};
