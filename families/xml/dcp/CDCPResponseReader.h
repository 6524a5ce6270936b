#pragma once
// The reader of DCP replies. The printer does not mark the end of an answer, so the reader looks at
// what it has: for the XML dialect the envelopes from the first <Envelope> to the last
// </Envelope>, for the laser dialect the objects from the first "{" to the last "}" LF, and calls
// the answer complete when the element or response the expected state waits for is among them.

#include "PortCommunicator.h"

#include <string>

class CDCPResponseReader : public CPortReader {
public:
  // Event replies run long: the buffer starts at 10 KB.
  static constexpr int DCP_READ_BUFFER_SIZE = 10240;

  CDCPResponseReader(CSystem* pSystem, HANDLE hPort, TLog* pOwner)
      : CPortReader(pSystem, hPort, pOwner, DCP_READ_BUFFER_SIZE) {}

  // The expected state is an EDCP_CS value; frame start and end are byte positions, end exclusive.
  bool CustomCheckFunction(const BYTE* pBuffer, int nReceived, int nExpectedState) override;

  // Arms the reader for an answer of the expected state, with the DCP time-out.
  void Arm(int nExpectedState);

  // The XML text (envelopes) holds an element on path 1 or path 2; with bPing, the answer to the
  // ping (CmdOK for act 50010) decides instead, since the printer sends it after the events.
  static bool IsXmlReplyComplete(const std::wstring& strText, const wchar_t* pszPath1, const wchar_t* pszPath2,
                                 bool bPing);
  // The objects hold the response named by the key: with bStartup exactly the response and the
  // StartupState and MachineState notifications; with bMethodMode any result or a notification
  // whose method is the key.
  static bool IsJsonReplyComplete(const std::string& strText, const std::string& strKey, bool bStartup,
                                  bool bMethodMode);

private:
  bool CheckJson(const BYTE* pBuffer, int nReceived, int nExpectedState);
  bool CheckXml(const BYTE* pBuffer, int nReceived, int nExpectedState);
};
