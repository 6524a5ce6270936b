#pragma once
// A family's machine states are written once, as one list, and the state enumeration, the state
// names and the creation of each state's sender all follow from it:
//
//   #define SLCS_STATES(STATE)
//     STATE(SLCS_Exit, -1, void)
//     STATE(SLCS_Init, 0, CStateFake<TSLCSStatusResult>)
//     STATE(SLCS_Status, 4, CSLCSCommandSenderStatus)     (each line continued with a backslash)
//
//   enum ESLCS_CS : int { SLCS_STATES(STATE_ENUMERATOR) };           // the machine's header
//   std::string ESLCS_CSToText(ESLCS_CS e) { return StateText(e, {SLCS_STATES(STATE_NAME)}); }
//   return RequireStateSender(STATE_SENDER(SLCS_STATES, e), e, ESLCS_CSToText,  // CreateStateClassFromEnum
//                             "SLCSMachine", __LINE__, "CSLCSMachine::CreateStateClassFromEnum");
//
// A state whose sender is void has none (Exit, Error): creating it finds nothing. A state's name
// is its enumerator without the family prefix ("SLCS_Status" is "Status"). A sender made with
// arguments lists them behind its type: STATE(InkInformation_Head2, 6, CAnserInkInformation, 1).
// A machine whose states are a scoped enumeration ("enum class") says "using enum" before STATE_SENDER.

#include "Exception.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#define STATE_ENUMERATOR(name, value, ...) name = value,
#define STATE_NAME(name, value, ...) std::pair<int, const char*>{value, #name},
// Sets pSender to the state's sender (null for a state without one), made with the arguments
// that follow the sender's type in the list, if any.
#define STATE_SENDER_CASE(name, value, sender, ...)         \
  case name:                                                \
    pSender = NewStateSender<TSender, sender>(__VA_ARGS__); \
    break;
// The sender of eState from the family's list, or null: STATE_SENDER(SLCS_STATES, eState).
#define STATE_SENDER(LIST, eState)              \
  [&] {                                         \
    TSender* pSender = nullptr;                 \
    switch (eState) { LIST(STATE_SENDER_CASE) } \
    return pSender;                             \
  }()

// The sender of a state, or null for a state without one.
template <class TSender, class TConcrete, class... TArgs>
TSender* NewStateSender(TArgs&&... args) {
  if constexpr (std::is_void_v<TConcrete>)
    return nullptr;
  else
    return new TConcrete(std::forward<TArgs>(args)...);
}

// The sender made for a state; a state without one throws CException "Unknown command: " and the
// state's name (from the family's name function, asked only then), from the machine's function.
template <class TSender, class E, class FName>
TSender* RequireStateSender(TSender* pSender, E eState, FName nameOf, const char* pszFile, DWORD dwLine,
                            const char* pszFunction) {
  if (!pSender) ThrowException(("Unknown command: " + nameOf(eState)).c_str(), pszFile, dwLine, pszFunction);
  return pSender;
}

// The name of a state from its family's list; "Unknown: n" for a value the list does not have.
// The enumerators' common prefix up to its last "_" (the family prefix, "SLCS_" or "ECBP_CS_") is
// left out; a scoped enumeration ("enum class") has none.
template <class E>
std::string StateText(E eState, std::initializer_list<std::pair<int, const char*>> names) {
  std::string_view prefix = names.size() != 0 ? names.begin()->second : "";
  for (const auto& [nValue, pszName] : names) {
    const std::string_view name(pszName);
    size_t nCommon = 0;
    while (nCommon < prefix.size() && nCommon < name.size() && prefix[nCommon] == name[nCommon]) ++nCommon;
    prefix = prefix.substr(0, nCommon);
  }
  const size_t nPrefixEnd = prefix.rfind('_');
  const size_t nPrefix = nPrefixEnd == std::string_view::npos ? 0 : nPrefixEnd + 1;
  for (const auto& [nValue, pszName] : names)
    if (nValue == static_cast<int>(eState)) return std::string(pszName + nPrefix);
  return "Unknown: " + std::to_string(static_cast<int>(eState));
}
