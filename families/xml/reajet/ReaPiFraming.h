#pragma once
// REA-PI over the port: XML messages, each behind a "Content-Length: " header, exchanged with the
// printer's REA-PI socket. The monitor reaches that socket only through the lower port monitor, so
// every request is wrapped in a socket envelope ("##SOCKET##" and a 32-bit length) for it to
// unwrap and deliver. Everything here is narrow text: REA-PI goes over the wire as bytes.

#include <cstdint>
#include <string>
#include <vector>

// The request: <REA-JET><REA-PI version="..."><Command name="..." id="myid"><Data>...</Data>
// </Command></REA-PI></REA-JET>, without declaration and without escaping. The pretty form puts the
// data on a line of its own, indented by four blanks.
std::string BuildReaPiCommand(const std::string& strName, const std::string& strData, const std::string& strVersion,
                              bool bPretty);
std::string BuildReaPiCommand(const std::string& strName, const std::string& strVersion);

// "Content-Length: <n>\n\n" and the body.
std::string FrameContentLength(const std::string& strBody);
// "##SOCKET##", the body's length as 4 little-endian bytes, the body.
std::string FrameSocketMessage(const std::string& strBody);

enum EReaPiMessageKind : int {
  REAPI_INCOMPLETE = 1,    // its header or body has not all arrived
  REAPI_NO_ENVELOPE = 2,   // complete, but without <REA-JET> ... </REA-JET>
  REAPI_SUBSCRIBE = 3,     // the reply to a SUBSCRIBE command
  REAPI_MESSAGE = 4,       // any other message
};

struct TReaPiMessage {
  std::string strText;  // from "<REA-JET>" through "</REA-JET>"; empty unless kind 3 or 4
  int nKind = REAPI_INCOMPLETE;
};

struct TReaPiMessageList {
  std::string strReceived;
  std::vector<TReaPiMessage> vecMessages;  // in the order received
  bool HasIncomplete() const;
};

// The status a REA-PI reply carries.
struct TReaPiStatus {
  int32_t nDomain = 0;
  int32_t nCode = 0;
  std::wstring strMessage;
};

// Every "Content-Length: " message in the received bytes.
TReaPiMessageList SplitReaPiMessages(const std::string& strReceived);
// The message whose header ends just before nPosition; its kind, and its text in strText.
int ParseContentLengthMessage(const std::string& strBytes, size_t nPosition, std::string& strText);
// The index of the first message that holds <Command name="strName", or -1.
int FindCommandMessage(const TReaPiMessageList& list, const std::string& strName);
