#pragma once
// The Sato queries: the Init state that reads the remembered protocol, the three status queries
// and the three configuration queries. Each parses its reply frame into the query's TStatusResult.

#include "CSatoMachine.h"
#include "CSatoPortReader.h"

#include <array>
#include <span>
#include <string_view>

// One row of a status code table: the status byte as the printer sends it, the printer code the
// status block shows for it, and the statuses it reports (0 ends the list).
struct TSatoStatusCode {
  DWORD dwKey;
  DWORD dwNativeCode;
  DWORD aeIDs[8];
};

// Status4: the status letter (a printer state with its conditions, or a single fault); the
// printer code is the letter's byte value.
constexpr size_t SATO_STATUS4_ROWS = 61;
extern const std::array<TSatoStatusCode, SATO_STATUS4_ROWS> g_aSatoStatus4Codes;
// Status5: the error letter (printer code 1000 + its byte) and the state digit (2000 + its byte).
constexpr size_t SATO_STATUS5_ERROR_ROWS = 31;
extern const TSatoStatusCode g_aSatoStatus5ErrorCodes[SATO_STATUS5_ERROR_ROWS];
constexpr size_t SATO_STATUS5_STATE_ROWS = 7;
extern const TSatoStatusCode g_aSatoStatus5StateCodes[SATO_STATUS5_STATE_ROWS];

// The Init state: asks nothing, and answers which status query comes first (ESatoInitResult) from
// the protocol remembered in the registry.
class CSatoInit : public CCommandSenderBaseTemplate<TSatoStatusResult> {
public:
  bool IsFramedResponse() override { return false; }
  void Init(CPortCommunicator&, TSatoStatusResult&, DWORD) override {}
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

// A query that sends a fixed request and waits for one kind of frame.
class CSatoQuery : public CCommandSenderBaseTemplate<TSatoStatusResult> {
public:
  bool IsFramedResponse() override { return true; }
  void Init(CPortCommunicator& communicator, TSatoStatusResult& data, DWORD dwFlag) override;

protected:
  CSatoQuery(std::string_view request, ESatoReplyKind eKind) : m_request(request), m_eKind(eKind) {}

private:
  std::string_view m_request;
  ESatoReplyKind m_eKind;
};

// The status queries and their parsers. A status reply is asked up to 6 more times while the read
// has taken less than 4000 ms.
class CSatoCommon : public CSatoQuery {
public:
  int GetMaxRetries() override { return 6; }
  int GetRetryTimeout() override { return STATUS_TIMEOUT_MS; }
  void Init(CPortCommunicator& communicator, TSatoStatusResult& data, DWORD dwFlag) override;

  // Saves protocol 1 and adds the statuses of the letter at byte 3: named "Status4" for a 27-byte
  // frame, "Status3" for an 11-byte one.
  static DWORD ParseStatus4Reply(const std::string& strFrame, TStatusQueryContext& context, TSatoStateContext& data);
  // Saves protocol 2 and adds the statuses of the state digit (byte 13) and the error letter (14);
  // an error letter no row holds keeps its code, 1000 + its byte. A frame whose state digit is
  // none of the printer's, or whose error byte is no letter or digit, is no Status5 reply: it
  // fails, and nothing is saved or added.
  static DWORD ParseStatus5Reply(const std::string& strFrame, TStatusQueryContext& context, TSatoStateContext& data);
  // One entry for each status of the first row whose key is the byte (read as a signed 8-bit value),
  // each with the text "<name>: <value>"; a byte no row holds gives UnknownError with that text and
  // dwUnlistedCode as its printer code.
  static void AddStatusForCode(char chCode, std::span<const TSatoStatusCode> table, const char* pszName,
                               TStatusResult& result, DWORD dwUnlistedCode = NO_NATIVE_CODE);
  // Remembers the protocol, and saves it in the registry when the handler's names are known.
  static void SaveStatusProtocol(DWORD dwProtocol, TSatoStateContext& data);

  static constexpr int STATUS_TIMEOUT_MS = 4000;

protected:
  using CSatoQuery::CSatoQuery;
};

// ENQ and the framed ENQ at once: the answer tells the protocol.
class CSatoCommandSenderStatusDetect : public CSatoCommon {
public:
  CSatoCommandSenderStatusDetect();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

class CSatoCommandSenderStatus4 : public CSatoCommon {
public:
  CSatoCommandSenderStatus4();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

class CSatoCommandSenderStatus5 : public CSatoCommon {
public:
  CSatoCommandSenderStatus5();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

// DC2 "PC": all parameters as "key:value" lines. Always succeeds; keys not found add nothing.
class CSatoCommandSenderAllParamsPC : public CSatoQuery {
public:
  CSatoCommandSenderAllParamsPC();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

// SOH "SB": the firmware version as four dot-separated numbers.
class CSatoCommandSenderFirmwareSB : public CSatoQuery {
public:
  CSatoCommandSenderFirmwareSB();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};

// SOH "SY": the firmware version between parentheses.
class CSatoCommandSenderFirmwareSY : public CSatoQuery {
public:
  CSatoCommandSenderFirmwareSY();
  DWORD ParseResponse(const std::string& strReply, TStatusQueryContext& context, TSatoStatusResult& data) override;
};
