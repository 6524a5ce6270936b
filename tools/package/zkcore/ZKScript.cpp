/*
 * Turns the script's lines into lists kept in file order: settings, presets and locks, crash
 * names, page and progress steps, and file rules. The page and progress lists are used up, each
 * Take call removing the first entry that fits, so repeated lines for one page serve its later
 * showings in turn. MatchesPattern serves both the progress patterns and the file rules.
 */
#include "ZKScript.h"

#include "TextFiles.h"

#include <cwctype>

namespace {

std::wstring Trim(const std::wstring& strText) {
  size_t nStart = strText.find_first_not_of(L" \t");
  if (nStart == std::wstring::npos) return {};
  return strText.substr(nStart, strText.find_last_not_of(L" \t") - nStart + 1);
}

// "<head>: <steps>", split at the first ": ".
bool SplitAtColon(const std::wstring& strText, std::wstring& strHead, std::wstring& strTail) {
  // The colon must be followed by a space; "page Setup:close" is not split, and the line is
  // ignored.
  size_t nColon = strText.find(L": ");
  if (nColon == std::wstring::npos) return false;
  strHead = Trim(strText.substr(0, nColon));
  strTail = strText.substr(nColon + 2);
  return true;
}

TPageSteps ParseSteps(const std::wstring& strSteps) {
  TPageSteps steps;
  size_t nStart = 0;
  for (;;) {
    size_t nEnd = strSteps.find(L';', nStart);
    std::wstring strStep = Trim(strSteps.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart));
    if (!strStep.empty()) {
      size_t nSpace = strStep.find(L' ');
      // The action is the word before the first space and the argument is all the rest, spaces
      // kept, so "text C:\My Folder" keeps the whole path; empty pieces as in "a;;b" are dropped.
      steps.push_back({strStep.substr(0, nSpace), nSpace == std::wstring::npos ? L"" : strStep.substr(nSpace + 1)});
    }
    if (nEnd == std::wstring::npos) return steps;
    nStart = nEnd + 1;
  }
}

bool SameText(const std::wstring& strA, const std::wstring& strB) { return _wcsicmp(strA.c_str(), strB.c_str()) == 0; }

std::optional<TPageSteps> TakeFirst(std::vector<std::pair<std::wstring, TPageSteps>>& vecSteps,
                                    const std::wstring& strKey, bool bPattern) {
  for (auto it = vecSteps.begin(); it != vecSteps.end(); ++it) {
    if (bPattern ? MatchesPattern(it->first, strKey) : SameText(it->first, strKey)) {
      TPageSteps steps = std::move(it->second);
      vecSteps.erase(it);
      return steps;
    }
  }
  return std::nullopt;
}

}  // namespace

bool MatchesPattern(const std::wstring& strPattern, const std::wstring& strText) {
  size_t nPattern = 0, nText = 0, nStar = std::wstring::npos, nStarText = 0;
  while (nText < strText.size()) {
    if (nPattern < strPattern.size() &&
        (strPattern[nPattern] == L'?' || towlower(strPattern[nPattern]) == towlower(strText[nText]))) {
      ++nPattern;
      ++nText;
    } else if (nPattern < strPattern.size() && strPattern[nPattern] == L'*') {
      // Remembers the last "*" and where the text stood; on a later mismatch the star takes one
      // more character and matching restarts after it. With "a*c" against "abbc", the star takes
      // "b", then "bb", and then "c" matches.
      nStar = nPattern++;
      nStarText = nText;
    } else if (nStar != std::wstring::npos) {
      nPattern = nStar + 1;
      nText = ++nStarText;
    } else {
      return false;
    }
  }
  while (nPattern < strPattern.size() && strPattern[nPattern] == L'*') ++nPattern;
  // Trailing stars match nothing, so "ab*" matches "ab"; an empty pattern matches only an empty
  // text.
  return nPattern == strPattern.size();
}

bool CZKScript::Load(const std::wstring& strPath) {
  // Without a path or an existing file nothing is parsed, and IsLoaded stays false.
  if (strPath.empty() || GetFileAttributesW(strPath.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  for (const std::wstring& strLine : ReadTextLines(strPath)) ParseLine(strLine);
  m_bLoaded = true;
  return true;
}

void CZKScript::AddFileRules(const std::vector<std::wstring>& vecLines) {
  for (const std::wstring& strLine : vecLines) {
    std::wstring strText = Trim(strLine);
    // Only "file " lines pass, so a data file cannot set a log, variables or steps.
    if (strText.compare(0, 5, L"file ") == 0) ParseLine(strText);
  }
}

void CZKScript::ParseLine(const std::wstring& strLine) {
  std::wstring strText = Trim(strLine);
  if (strText.empty() || strText[0] == L'#') return;
  size_t nSpace = strText.find(L' ');
  // Directives compare with case, and unknown ones are ignored; a repeated "log" or "shots" keeps
  // the last value.
  std::wstring strDirective = strText.substr(0, nSpace);
  std::wstring strRest = nSpace == std::wstring::npos ? L"" : Trim(strText.substr(nSpace + 1));
  std::wstring strHead, strTail;
  if (strDirective == L"log") {
    m_strLogPath = strRest;
  } else if (strDirective == L"shots") {
    m_strShotFolder = strRest;
  } else if (strDirective == L"set" || strDirective == L"lock") {
    size_t nEquals = strRest.find(L'=');
    if (nEquals == std::wstring::npos) return;
    // The name is taken as written before the first "=", so "set A = 1" names "A " with the value
    // " 1".
    m_vecPresets.emplace_back(strRest.substr(0, nEquals), strRest.substr(nEquals + 1));
    if (strDirective == L"lock") m_vecLocked.push_back(strRest.substr(0, nEquals));
  } else if (strDirective == L"crash") {
    m_vecCrashes.push_back(strRest);
  } else if (strDirective == L"page" && SplitAtColon(strRest, strHead, strTail)) {
    m_vecPageSteps.emplace_back(strHead, ParseSteps(strTail));
  } else if (strDirective == L"progress" && SplitAtColon(strRest, strHead, strTail)) {
    m_vecProgressSteps.emplace_back(strHead, ParseSteps(strTail));
  } else if (strDirective == L"file") {
    constexpr std::wstring_view SKIP = L" skip";
    constexpr std::wstring_view REDIRECT = L" redirect ";
    size_t nRedirect = strRest.find(REDIRECT);
    // " redirect " is looked for first, so "file *.ini redirect C:\out" gives the pattern "*.ini"
    // and the path "C:\out"; a rest in neither form adds no rule.
    if (nRedirect != std::wstring::npos) {
      m_vecFileRules.push_back({strRest.substr(0, nRedirect), EFileAnswer::Redirect, strRest.substr(nRedirect + REDIRECT.size())});
    } else if (strRest.size() > SKIP.size() && strRest.compare(strRest.size() - SKIP.size(), SKIP.size(), SKIP) == 0) {
      m_vecFileRules.push_back({strRest.substr(0, strRest.size() - SKIP.size()), EFileAnswer::Skip, L""});
    }
  }
}

bool CZKScript::CrashesIn(const std::wstring& strFunction) const {
  for (const std::wstring& strCrash : m_vecCrashes) {
    if (SameText(strCrash, strFunction)) return true;
  }
  return false;
}

std::optional<TPageSteps> CZKScript::TakePageSteps(const std::wstring& strPage) {
  return TakeFirst(m_vecPageSteps, strPage, false);
}

std::optional<TPageSteps> CZKScript::TakeProgressSteps(const std::wstring& strTarget) {
  return TakeFirst(m_vecProgressSteps, strTarget, true);
}

// Rules are tried in the order added; the pointer stays valid only while no rule is added.
const TFileRule* CZKScript::FindFileRule(const std::wstring& strTarget) const {
  for (const TFileRule& rule : m_vecFileRules) {
    if (MatchesPattern(rule.strPattern, strTarget)) return &rule;
  }
  return nullptr;
}
