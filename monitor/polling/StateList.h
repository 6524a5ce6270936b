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
//   TSender* pSender = nullptr;                                       // CreateStateClassFromEnum
//   switch (e) { SLCS_STATES(STATE_SENDER_CASE) }
//   if (!pSender) ThrowException("Unknown command: " + ...);
//
// A state whose sender is void has none (Exit, Error): creating it finds nothing. A state's name
// is its enumerator without the family prefix ("SLCS_Status" is "Status").

#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#define STATE_ENUMERATOR(name, value, sender) name = value,
#define STATE_NAME(name, value, sender) std::pair<int, const char*>{value, #name},
// Sets pSender to the state's sender (null for a state without one).
#define STATE_SENDER_CASE(name, value, sender)   \
  case name:                                     \
    pSender = NewStateSender<TSender, sender>(); \
    break;

// The sender of a state, or null for a state without one.
template <class TSender, class TConcrete>
TSender* NewStateSender() {
  if constexpr (std::is_void_v<TConcrete>)
    return nullptr;
  else
    return new TConcrete;
}

// The name of a state from its family's list; "Unknown: n" for a value the list does not have.
template <class E>
std::string StateText(E eState, std::initializer_list<std::pair<int, const char*>> names) {
  for (const auto& [nValue, pszName] : names) {
    if (nValue != static_cast<int>(eState)) continue;
    std::string strName(pszName);
    const size_t nPrefixEnd = strName.find('_');
    return nPrefixEnd == std::string::npos ? strName : strName.substr(nPrefixEnd + 1);
  }
  return "Unknown: " + std::to_string(static_cast<int>(eState));
}
