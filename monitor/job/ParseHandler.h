#pragma once
// Parse handlers find the byte sequences meant for the monitor in the job data: the driver's
// in-band markers and the families' embedded commands. Each handler holds a list of hook commands;
// the job-data scanner asks it where the next one starts and how long a found one is.

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr DWORD HOOK_PATTERN_SIZE = 1000;
// The command id FindCommand reports when it found none.
constexpr DWORD HOOK_COMMAND_NONE = 0xFFFFFFFF;

// Flag bits of a registered command: what the job-data scanner does with it.
constexpr DWORD FLAG_CALL_BEFORE = 1;     // its function runs before the command
constexpr DWORD FLAG_CALL_AFTER = 2;      // its function runs after the command
constexpr DWORD FLAG_SWALLOW = 4;         // the printer never gets it
constexpr DWORD FLAG_AS_DATA = 8;         // it goes on as printer data
constexpr DWORD FLAG_HOLD_LAST_BYTE = 64;
constexpr DWORD COMMAND_TYPE_WITH_DATA = 3;

// Functions of the embedded-command handler a command can name.
constexpr DWORD FUNCTION_STATUS_UPDATE = 1;
constexpr DWORD FUNCTION_DRIVER_RECORD = 2;
constexpr DWORD FUNCTION_STATUS_MARKER = 3;
constexpr DWORD FUNCTION_STATUS_AFTER_DATA = 6;
constexpr DWORD FUNCTION_NO_END_STATUS = 10;  // no status query at the end of the job
constexpr DWORD FUNCTION_DELAY = 1004;        // wait the settings record's delay once

// One registered command.
struct THookCommand {
  DWORD m_nID = 0;  // unique within one parse handler; the driver markers are 1 to 5
  BYTE m_abPattern[HOOK_PATTERN_SIZE] = {};
  DWORD m_nPatternLength = 0;
  DWORD m_nType = 0;  // 3: fixed pattern followed by data up to a terminator (GetDataLength)
  DWORD m_nFlags = 0;  // how the scanner treats the command's bytes
  DWORD m_nFunction = 0;  // handed to the embedded-command handler
  DWORD m_nFunctionParam = 0;
  DWORD m_bStoreData = 0;  // non-zero: the command's bytes go to the embedded-command handler
};

class TParseHandler {
public:
  TParseHandler() = default;
  virtual ~TParseHandler();
  TParseHandler(const TParseHandler&) = delete;
  TParseHandler& operator=(const TParseHandler&) = delete;

  // A family registers its commands here.
  virtual void RegisterCommands();
  // How many bytes from the start of the found command make up the command; false while more data
  // is needed to tell. The caller passes 0 in dwLength. Here: all available bytes.
  virtual bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength);
  // For a command whose data runs on to a terminator: how many of the available bytes belong to it;
  // false while the terminator has not come. Here: all available bytes.
  virtual bool GetDataLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength);

  // Appends an entry. A negative nPatternLength takes pPattern as a zero-terminated text. At most
  // HOOK_PATTERN_SIZE bytes of the pattern are kept.
  void AddCommand(DWORD dwId, DWORD dwType, DWORD dwFlags, DWORD dwFunction, DWORD dwFunctionParam,
                  const void* pPattern, int nPatternLength, DWORD bStoreData);
  // The first entry with that id, or null.
  THookCommand* GetCommand(DWORD dwId);
  void ClearCommands();

  // Whether the byte at dwPosition is some entry's first pattern byte (0 for an empty pattern).
  bool IsCandidate(const BYTE* pData, DWORD dwLength, DWORD dwPosition) const;

  // Looks for a command at the start of the data. True: the command with id dwCommandId starts there
  // (its bytes are not consumed). False: the first dwSkip bytes are printer data; a skip of 0 means
  // a command may start here but more data is needed to tell.
  bool FindCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip);
  // FindCommand repeated over the data for as long as it answers printer data: dwSkip is the printer
  // data in front of the answer. True: the command dwCommandId starts at dwSkip. False: with dwSkip
  // below dwLength a command may start there and more data is needed to tell; else all is data.
  bool FindNextCommand(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId, DWORD& dwSkip);

  // Reads nCount characters at dwOffset as atoi reads them (leading blanks, a sign, digits up to the
  // first other character). False, and nValue unchanged, for a count outside 0 to 18 or one that
  // reaches beyond dwDataLength.
  static bool GetNumberFromBuffer(const BYTE* pData, DWORD dwDataLength, DWORD dwOffset, int nCount,
                                  int& nValue);

protected:
  // The short set of the driver markers (ids 1 to 4) that many families register in place of the
  // full hook set: all function 2 with their id as parameter, so every one reaches the core's
  // driver-record handling.
  void RegisterShortDriverMarkers();
  // The five driver markers as the hook parse handler registers them (ids 1 to 5), for a family
  // whose own parse handler takes the hook's place; or only the first dwCount of them.
  void RegisterDriverMarkers(DWORD dwCount = 5);

  // The length rule of the driver markers as many families' GetCommandLength uses it: ids 1 to 4
  // need dwMinimumBytes (6 as a rule; 13 for families whose own commands need that much) and are
  // the 4 marker bytes, the 2 bytes of the 16-bit little-endian payload length and the payload;
  // every other id is that entry's pattern length.
  bool GetDriverMarkerLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength,
                             DWORD dwMinimumBytes);

private:
  // What the data at a candidate byte is.
  enum class EMatch { COMMAND, MORE_DATA, PRINTER_DATA };
  // One node of the pattern tree: the patterns that begin with the bytes on the way to it.
  struct TMatchNode {
    std::array<uint64_t, 4> aChildBytes = {};  // the bytes that continue some of those patterns
    DWORD dwFirstChild = 0;  // the child of the lowest such byte; the others follow in byte order
    bool bUnique = false;  // exactly one entry begins with these bytes
    const THookCommand* pEndsHere = nullptr;  // the shortest such entry, if its pattern ends here
  };

  // Position of the first byte at or after dwStart that starts a pattern, or dwLength.
  DWORD FindNextCandidate(const BYTE* pData, DWORD dwStart, DWORD dwLength) const;
  // The data at a candidate byte (dwLength > 0), decided by the pattern tree.
  EMatch MatchAt(const BYTE* pData, DWORD dwLength, DWORD& dwCommandId);
  // The child of a node for the byte, or 0 (the root is no one's child).
  DWORD Child(const TMatchNode& node, BYTE b) const;
  // The pattern tree, built from the entries when they changed.
  void BuildMatchTree();

  std::vector<std::unique_ptr<THookCommand>> m_vecCommands;  // in the order of registration
  int m_nMaxPatternLength = 0;
  // Which bytes start a pattern, and the distinct ones, so that plain data is skipped in runs.
  std::array<bool, 256> m_abFirstByte = {};
  std::vector<BYTE> m_vecFirstBytes;
  std::vector<TMatchNode> m_vecMatchTree;  // node 0 is the root; empty: to be built
  std::array<DWORD, 256> m_adwFirstNode = {};  // the root's children by byte, 0 for none
};

// The driver markers every port handler looks for: ESC "##" followed by 01 (settings record),
// 03 (job-information record), 04 (status request with read-back), 05 (dropped), or the digit 0.
class TParseHandlerHook : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};

// The parse handler of the families whose job stream carries only the driver's short marker set.
class TParseHandlerDriverMarkers : public TParseHandler {
public:
  void RegisterCommands() override;
  bool GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId, DWORD& dwLength) override;
};
