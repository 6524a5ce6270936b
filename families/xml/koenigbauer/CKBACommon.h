#pragma once
// What the three Koenig & Bauer queries share: a request in a GP block, a reply parsed from the
// inner text of the answer's GP block, and the tag search on that text.

#include "CKoenigBauerMachine.h"

#include <string>

// A tag's content: its position and length in the text, position -1 and length 0 when missing.
struct TXmlTagContent {
  int64_t nPosition = -1;
  size_t nLength = 0;
  bool Found() const { return nPosition >= 0; }
};

// The content between the ">" that closes "<" + tag (anything may follow the name) and the
// following "</" + tag + ">", searched from nStart; case-sensitive.
TXmlTagContent FindXmlTag(const std::string& strText, size_t nStart, const std::string& strTag);

// Adds a SyntaxError naming the missing tag and the whole reply; answers SENDER_FAILED.
DWORD ReportMissingTag(TStatusResult& result, const std::string& strReply, const std::string& strTag);

class CKBACommon : public CCommandSenderBaseTemplate<TKoenigBauerStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  // Queues GetRequest's text and arms the reader for the answer's GP block.
  void Init(CPortCommunicator& communicator, TKoenigBauerStatusResult& data, DWORD dwFlag) override;
  // An empty reply waits for more; any other is handed to Parse.
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                      TKoenigBauerStatusResult& data) override;

  virtual const char* GetRequest() = 0;
  virtual DWORD Parse(const std::string& strReply, TStatusResult& result) = 0;
};
