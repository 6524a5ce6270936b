#pragma once
// A simulated Koenig & Bauer coder. Requests and answers are GP blocks, one element a line:
//   <GP> <MAINSTATE></MAINSTATE> <SYS> <STATE></STATE> </SYS> </GP>  the two status words
//   <GP> <VERSION></VERSION> </GP>                                    the print server's version
//   <GP> <LABPRV></LABPRV> </GP>                                      the label and its counters
// The answer repeats the request's elements with the coder's values filled in. Any value can be
// changed or its element left out, an answer replaced by other bytes, and the coder can greet each
// new connection with "<GP><MSG>Connection Accepted</MSG></GP>" before its first answer.

#include "SimulatedPrinter.h"

#include <map>
#include <optional>

class CKoenigBauerPrinter : public CSimulatedPrinter {
public:
  CKoenigBauerPrinter();

  // The text of an answer's element: "MAINSTATE", "STATE", "PRINTSERVER", "aName", "GLOBCOUNTER",
  // "PRODCOUNTER"; none leaves the element out.
  void SetValue(const std::string& strTag, std::optional<std::string> strValue);
  // The answer to a query ("MAINSTATE", "VERSION", "LABPRV") replaced by these bytes.
  void SetRawAnswer(const std::string& strQuery, const TReply& reply);
  void SetGreeting(bool bGreeting);
  int Requests(const std::string& strQuery) const;

  BOOL StartDocPort(TLowerPort& port, LPCWSTR pPrinterName, DWORD dwJobId, DWORD dwLevel, LPBYTE pDocInfo) override;

protected:
  void OnReceived(const std::string& strBytes) override;

private:
  std::string Element(const std::string& strTag) const;
  std::string AnswerLocked(const std::string& strQuery) const;

  std::map<std::string, std::optional<std::string>> m_mapValues;
  std::map<std::string, TReply> m_mapRawAnswers;
  std::map<std::string, int> m_mapRequests;
  bool m_bGreeting = false;
  bool m_bGreetingDue = false;
  std::string m_strPending;
};
