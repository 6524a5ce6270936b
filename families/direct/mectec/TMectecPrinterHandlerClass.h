#pragma once
// The port handler of the Mectec ink-jet coders (language id 20). The driver does not send the
// message itself: it puts field commands into the job stream, which the handler collects as a list
// of fields; the QUANTITY: command sends the whole message to the coder, frame by frame, each
// answered by an acknowledgement, and empties the list. The coder has no status query.
//
// The coder's acknowledgements only add a pause when they are missing or wrong, and write failures
// are not checked: a message counts as delivered although the coder may have got nothing.

#include "TMectecCommand.h"
#include "TPortHandlerClass.h"

#include <string>
#include <string_view>
#include <vector>

class TMectecFrame;

class TMectecPrinterHandlerClass : public TPortHandlerClass {
public:
  TMectecPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem, TPortContext* pContext);

  // The coder has no status query: nothing is asked, and the block stays as it was given.
  DWORD GetStatusFromPrinter(DWORD*, TPrinterStatus*, DWORD, DWORD) override { return 0; }
  DWORD RequestStatus(TPrinterStatus*, DWORD, DWORD*, BYTE, DWORD*) override { return 0; }
  DWORD UseFamilyParserFirst() override { return 1; }
  // A field command that has passed, from the bytes the core kept of it.
  DWORD HandleDriverCommand(DWORD dwFunction, DWORD dwParameter) override;
  // The fields collected end with their job.
  bool AbandonExchanges() override;

  // Sends the message of the collected fields and then the quantity frame; empties the list.
  void SendJob(std::string_view quantity);
  // Reads one acknowledgement: true for the expected code with a good checksum, and for a reply
  // that is neither an acknowledgement nor a refusal.
  bool ReadAck(const char* pszCode);

private:
  // The command bytes the core kept, read as text from nStart to its zero or the command's end.
  std::string CommandText(size_t nStart, size_t nMaxLength = std::string::npos) const;
  // Reads cbCount bytes into the buffer with up to 100 read calls within ten seconds; false when
  // they did not come.
  bool ReadExactly(BYTE* pBuffer, DWORD cbCount);
  void Send(std::string_view bytes);
  // Sends the bytes and reads the acknowledgement; a missing or wrong one adds a pause.
  void SendAcknowledged(std::string_view bytes, const char* pszCode);
  void AckOrPause(const char* pszCode);
  // Frames A and D: a line that no longer fits, or an empty one, first sends the frame.
  void AddLineOrSend(TMectecFrame& frame, const std::string& strLine);
  void SendFrame(TMectecFrame& frame);

  std::vector<TMectecCommand> m_vecFields;  // in the order the commands came
};
