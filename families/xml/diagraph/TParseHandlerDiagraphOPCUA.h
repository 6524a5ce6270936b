#pragma once
// The job stream of a Diagraph OPC UA printer: the driver's in-band markers and the XML command
// elements (file transfer, product object, print, dictionary, print cancel, date and time), each
// recognised from its opening tag through its closing tag and a line feed, so it reaches the
// printer whole.

#include "ParseHandler.h"

class TParseHandlerDiagraphOPCUA : public TParseHandler {
public:
  void RegisterCommands() override;
  // An XML command runs through the first closing text of its element; without one in the data,
  // the whole data is the command.
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
