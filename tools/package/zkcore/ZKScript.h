#pragma once
// The test script of the stand-in runtime: what a test wants the runtime to do in place of a user.
// A UTF-8 file named by the environment variable ZKCORE_SCRIPT, one directive a line:
//
//   log <path>                  where the runtime records the calls it gets
//   shots <folder>              where "shot" steps save their pictures
//   set <NAME>=<value>          a variable the runtime has before the package sets any
//   lock <NAME>=<value>         the same, and the package's SetVar leaves it unchanged
//   page <name>: <steps>        what the user does on the next showing of that page
//   progress <pattern>: <steps> what the user does on the progress page when the package asks
//                               about the first file matching the pattern
//   file <pattern> skip         CheckFileProp answers "do not write"
//   file <pattern> redirect <path>   ... answers "write it there instead"
//   crash <function>            that function raises an access violation
//
// Steps are separated by ";": "shot <name>", "press <control id>", "text <folder text>",
// "close", "return <page result>". Patterns match whole target paths, "*" and "?" as wildcards,
// without regard to case. Without a script the pages wait for a real user.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TPageStep {
  std::wstring strAction;
  std::wstring strArgument;
};
using TPageSteps = std::vector<TPageStep>;

enum class EFileAnswer { Write, Skip, Redirect };

struct TFileRule {
  std::wstring strPattern;
  EFileAnswer answer = EFileAnswer::Write;
  std::wstring strPath;
};

class CZKScript {
public:
  // Reads the script; false (and nothing set) when there is none.
  bool Load(const std::wstring& strPath);
  // Rules of a data file, "file" directives only.
  void AddFileRules(const std::vector<std::wstring>& vecLines);

  bool IsLoaded() const { return m_bLoaded; }
  const std::wstring& LogPath() const { return m_strLogPath; }
  const std::wstring& ShotFolder() const { return m_strShotFolder; }
  // Variables to set, and whether each is locked.
  const std::vector<std::pair<std::wstring, std::wstring>>& Presets() const { return m_vecPresets; }
  const std::vector<std::wstring>& Locked() const { return m_vecLocked; }
  bool CrashesIn(const std::wstring& strFunction) const;

  // The steps of the next showing of the page; none when the script has no more for it.
  std::optional<TPageSteps> TakePageSteps(const std::wstring& strPage);
  // The progress page's steps for the first pattern this target matches, taken once.
  std::optional<TPageSteps> TakeProgressSteps(const std::wstring& strTarget);
  // The first rule whose pattern matches the target.
  const TFileRule* FindFileRule(const std::wstring& strTarget) const;

private:
  void ParseLine(const std::wstring& strLine);

  bool m_bLoaded = false;
  std::wstring m_strLogPath;
  std::wstring m_strShotFolder;
  std::vector<std::pair<std::wstring, std::wstring>> m_vecPresets;
  std::vector<std::wstring> m_vecLocked;
  std::vector<std::wstring> m_vecCrashes;
  std::vector<std::pair<std::wstring, TPageSteps>> m_vecPageSteps;
  std::vector<std::pair<std::wstring, TPageSteps>> m_vecProgressSteps;
  std::vector<TFileRule> m_vecFileRules;
};

// Whole-text wildcard match, "*" and "?", without regard to case.
bool MatchesPattern(const std::wstring& strPattern, const std::wstring& strText);
