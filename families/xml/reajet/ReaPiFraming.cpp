/*
 * Builds REA-PI command texts, frames them for the wire, and splits received bytes back into
 * messages. A request is built by BuildReaPiCommand, wrapped by FrameContentLength, and then by
 * FrameSocketMessage for the lower port monitor. Received bytes go to SplitReaPiMessages, which
 * runs ParseContentLengthMessage at every header and keeps the kinds in arrival order.
 * FindCommandMessage then picks the reply to a given command. No state is shared between calls.
 */
#include "ReaPiFraming.h"

namespace {

const char CONTENT_LENGTH[] = "Content-Length: ";
const char ENVELOPE_START[] = "<REA-JET>";
const char ENVELOPE_END[] = "</REA-JET>";
const char SOCKET_TAG[] = "##SOCKET##";

}  // namespace

std::string BuildReaPiCommand(const std::string& strName, const std::string& strData, const std::string& strVersion,
                              bool bPretty) {
  std::string strCommand = "<REA-JET><REA-PI version=\"" + strVersion + "\"><Command name=\"" + strName +
                           "\" id=\"myid\">";
  // An empty data part becomes the self-closing <Data/>, never an empty <Data></Data> pair.
  if (strData.empty())
    strCommand += "<Data/>";
  else
    strCommand += "<Data>" + std::string(bPretty ? "\n    " : "") + strData + (bPretty ? "\n" : "") + "</Data>";
  return strCommand + "</Command></REA-PI></REA-JET>";
}

std::string BuildReaPiCommand(const std::string& strName, const std::string& strVersion) {
  return BuildReaPiCommand(strName, std::string(), strVersion, false);
}

std::string FrameContentLength(const std::string& strBody) {
  return CONTENT_LENGTH + std::to_string(strBody.size()) + "\n\n" + strBody;
}

std::string FrameSocketMessage(const std::string& strBody) {
  const uint32_t nLength = static_cast<uint32_t>(strBody.size());
  std::string strFrame(SOCKET_TAG);
  // Lowest byte first: a 300-byte body (0x12C) gets the length bytes 0x2C, 0x01, 0x00, 0x00.
  for (int i = 0; i < 4; ++i) strFrame += static_cast<char>((nLength >> (8 * i)) & 0xFF);
  return strFrame + strBody;
}

bool TReaPiMessageList::HasIncomplete() const {
  for (const TReaPiMessage& message : vecMessages)
    if (message.nKind == REAPI_INCOMPLETE) return true;
  return false;
}

int ParseContentLengthMessage(const std::string& strBytes, size_t nPosition, std::string& strText) {
  strText.clear();
  const size_t nLineEnd = strBytes.find('\n', nPosition);
  if (nLineEnd == std::string::npos) return REAPI_INCOMPLETE;
  // The length as atoi reads it; the digits saturate, so a huge announcement stays huge.
  size_t i = nPosition;
  while (i < nLineEnd && (strBytes[i] == ' ' || strBytes[i] == '\t')) ++i;
  uint64_t nLength = 0;
  for (; i < nLineEnd && strBytes[i] >= '0' && strBytes[i] <= '9'; ++i)
    nLength = nLength > (UINT64_MAX - 9) / 10 ? UINT64_MAX : nLength * 10 + static_cast<uint64_t>(strBytes[i] - '0');
  // The body begins after the run of newlines behind the header line, so both "\n\n" and a single
  // "\n" lead to the same body start.
  size_t nBody = nLineEnd;
  while (nBody + 1 < strBytes.size() && strBytes[nBody] == '\n') ++nBody;
  // Checked in 64 bits against what arrived: a body that runs past it has not all come.
  if (nLength > static_cast<uint64_t>(strBytes.size() - nBody)) return REAPI_INCOMPLETE;
  const std::string strBody = strBytes.substr(nBody, static_cast<size_t>(nLength));
  const size_t nStart = strBody.find(ENVELOPE_START);
  const size_t nEnd = nStart == std::string::npos ? std::string::npos : strBody.find(ENVELOPE_END, nStart);
  if (nEnd == std::string::npos) return REAPI_NO_ENVELOPE;
  // sizeof counts the terminating zero, so sizeof - 1 is the length of "</REA-JET>", and the text
  // runs from the start tag through the whole end tag.
  strText = strBody.substr(nStart, nEnd + sizeof(ENVELOPE_END) - 1 - nStart);
  return strText.find("Command name=\"SUBSCRIBE\"") != std::string::npos ? REAPI_SUBSCRIBE : REAPI_MESSAGE;
}

TReaPiMessageList SplitReaPiMessages(const std::string& strReceived) {
  TReaPiMessageList list;
  list.strReceived = strReceived;
  // Every header found starts one message, complete or not, and the next search begins right
  // behind this header, so messages keep their arrival order.
  for (size_t nAt = strReceived.find(CONTENT_LENGTH); nAt != std::string::npos;) {
    const size_t nAfter = nAt + sizeof(CONTENT_LENGTH) - 1;
    TReaPiMessage message;
    message.nKind = ParseContentLengthMessage(strReceived, nAfter, message.strText);
    list.vecMessages.push_back(std::move(message));
    nAt = strReceived.find(CONTENT_LENGTH, nAfter);
  }
  return list;
}

int FindCommandMessage(const TReaPiMessageList& list, const std::string& strName) {
  const std::string strTag = "<Command name=\"" + strName + "\"";
  for (size_t i = 0; i < list.vecMessages.size(); ++i)
    if (list.vecMessages[i].strText.find(strTag) != std::string::npos) return static_cast<int>(i);
  return -1;
}
