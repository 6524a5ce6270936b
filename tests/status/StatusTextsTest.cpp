// The three texts of every status code and how they relate over the whole table: a text written for
// a family code must keep these relations, or the translation files no longer fit.

#include "StatusIDs.h"
#include "StatusTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The text that all three converters give for a number that is not a status code.
constexpr const wchar_t* UNKNOWN = L"-UNKNOWN EStatusID-";

// Both ends are inclusive.
struct TRange {
  DWORD dwFirst;
  DWORD dwLast;
};

// Turns inclusive ranges into one set. A single code is written as a range with equal ends, such
// as {223, 223}, and overlapping ranges collapse into one set.
std::set<DWORD> Expand(const std::vector<TRange>& vecRanges) {
  std::set<DWORD> setCodes;
  for (const TRange& range : vecRanges)
    for (DWORD dwID = range.dwFirst; dwID <= range.dwLast; ++dwID) setCodes.insert(dwID);
  return setCodes;
}

TEST(StatusTexts, NumbersOutsideTheCodesGiveTheUnknownText) {
  // 0 and the value after STATUS_ID_LAST lie just outside the table; the two large values check
  // that a set high bit and the maximum are not taken for codes.
  const DWORD aIDs[] = {0, STATUS_ID_LAST + 1, 0x80000000, 0xFFFFFFFF};  // the last is -1
  for (DWORD dwID : aIDs) {
    SCOPED_TRACE(dwID);
    EXPECT_STREQ(UNKNOWN, EStatusIDToString(dwID));
    EXPECT_STREQ(UNKNOWN, EStatusIDToShortString(dwID));
    EXPECT_STREQ(UNKNOWN, EStatusIDToLongString(dwID));
  }
}

TEST(StatusTexts, TellingCodes) {
  struct TCase {
    DWORD dwID;
    const wchar_t* pIdentifier;
    const wchar_t* pShortText;
    const wchar_t* pDescription;
  };
  // Texts must match exactly as stored. 221's short text lacks the full stop, 2304's ends in a
  // space and 2626's has a double space. 187 and 3095 have an empty short text and a description
  // of just ".". 1875 shares "Printing" with 4.
  const TCase aCases[] = {
      {1, L"Offline", L"Offline", L"Printer is offline and idle."},
      {4, L"Printing", L"Printing", L"Printer is printing."},
      {1875, L"LINX_CmdPrinting", L"Printing", L"Printing a pattern (generating the rasters)."},
      {62, L"TemperatureError", L"Temperature error", L"Head temperature is not correct."},
      {63, L"WSI_ErrorChargeError", L"Charge error", L"Charge error."},
      {187, L"WSI_WarningMessageHeaderError", L"", L"."},
      {3095, L"DHOPCUA_INK_OUT", L"", L"."},
      {212, L"VJCLR_EanDataLongerThan48Chars", L"Invalid job file - EAN barcode out of spec.",
       L"Invalid job file - EAN barcode out of spec."},
      {220, L"VJCLR_EanFieldInvalidOrMissingCheckDigit", L"Invalid job file - EAN barcode out of spec.",
       L"Invalid job file - EAN barcode out of spec."},
      {221, L"VJCLR_EanOver165mm", L"Invalid job file - EAN barcode out of spec",
       L"Invalid job file - EAN barcode out of spec."},
      {1876, L"LINX_CmdUndefined", L"Undefined", L"Undefined"},
      {2157, L"REAJET_PrintheadNotReady", L"Printhead not ready", L"Printhead not ready."},
      {2285, L"KBA_NotReadyStopped", L"not Ready, stopped", L"not Ready, stopped."},
      {2304, L"MPERIA_CartridgeWornOut", L"Cartridge worn out ", L"Cartridge almost worn out."},
      {2626, L"IC5_SELECTLBLRES_EXPORT__SESSION_ERROR", L"Export  Session Error", L"Export  Session Error."},
      {3084, L"SPPL_VERTICAL", L"Vertical movement area too small",
       L"Vertical Movement Area should be bigger than Line Count - 1 *  Line Heigt + Vertical position"},
      {3101, L"DHOPCUA_CONFIGURATION_ERROR", L"Configuration error", L"Printer configuration file error"},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.dwID);
    EXPECT_STREQ(c.pIdentifier, EStatusIDToString(c.dwID));
    EXPECT_STREQ(c.pShortText, EStatusIDToShortString(c.dwID));
    EXPECT_STREQ(c.pDescription, EStatusIDToLongString(c.dwID));
  }
}

TEST(StatusTexts, DescriptionsFollowTheShortTextsExceptWhereListed) {
  // Codes with a description of their own, and codes whose description is the short text itself;
  // every other code's description is its short text and a full stop.
  const std::set<DWORD> setOwn = Expand({
      {1, 7}, {15, 45}, {47, 62}, {223, 223}, {1861, 1861}, {1870, 1875}, {1877, 1881}, {2293, 2311},
      {2315, 2316}, {2320, 2320}, {2324, 2324}, {2327, 2329}, {2332, 2334}, {2339, 2341}, {2343, 2347},
      {2349, 2350}, {2352, 2352}, {2357, 2363}, {2366, 2366}, {2368, 2396}, {2399, 2400}, {2407, 2410},
      {2416, 2416}, {2422, 2437}, {2441, 2442}, {2448, 2448}, {2451, 2452}, {2454, 2454}, {2460, 2460},
      {2467, 2468}, {2477, 2477}, {2486, 2491}, {2493, 2496}, {2505, 2507}, {2510, 2512}, {2516, 2516},
      {2518, 2522}, {2526, 2530}, {2535, 2540}, {2542, 2551}, {2553, 2555}, {2557, 2558}, {2560, 2563},
      {2565, 2567}, {2569, 2572}, {2574, 2582}, {2586, 2586}, {2588, 2588}, {2593, 2593}, {2604, 2606},
      {2609, 2609}, {2611, 2613}, {2657, 2659}, {2859, 2859}, {2863, 2863}, {2866, 2871}, {2876, 2876},
      {2878, 2878}, {2881, 2882}, {2890, 2890}, {2896, 2898}, {2900, 2900}, {2903, 2904}, {2913, 2913},
      {2919, 2920}, {2924, 2924}, {2926, 2926}, {2963, 2963}, {2988, 2989}, {2996, 2996}, {2998, 2999},
      {3007, 3008}, {3011, 3011}, {3014, 3015}, {3067, 3067}, {3071, 3071}, {3076, 3077}, {3080, 3085},
      {3091, 3091}, {3093, 3094}, {3098, 3101},
  });
  const std::set<DWORD> setSame = Expand({
      {212, 220}, {242, 244}, {254, 256}, {449, 451}, {610, 620}, {623, 635}, {1876, 1876}, {2463, 2463},
      {2610, 2610}, {3037, 3037},
  });
  // Checks the lists themselves: the ranges must expand to exactly 310 and 46 codes, so a mistyped
  // range shows here first.
  ASSERT_EQ(310u, setOwn.size());
  ASSERT_EQ(46u, setSame.size());

  std::set<DWORD> setFoundOwn, setFoundSame, setEmpty, setEndsWithStop;
  size_t nFullStop = 0;
  // Every code from STATUS_ID_FIRST to STATUS_ID_LAST falls into exactly one of the three kinds.
  for (DWORD dwID = STATUS_ID_FIRST; dwID <= STATUS_ID_LAST; ++dwID) {
    const std::wstring strShort = EStatusIDToShortString(dwID);
    const std::wstring strLong = EStatusIDToLongString(dwID);
    // The full-stop test comes first, so an empty short text with a description of "." counts as a
    // full-stop code, as with 187.
    if (strLong == strShort + L".")
      ++nFullStop;
    else if (strLong == strShort)
      setFoundSame.insert(dwID);
    else
      setFoundOwn.insert(dwID);
    if (strShort.empty()) setEmpty.insert(dwID);
    if (!strShort.empty() && strShort.back() == L'.') setEndsWithStop.insert(dwID);
  }
  // 2745 + 310 + 46 = 3101, the number of codes walked, which matches the count of distinct
  // identifiers the next test expects.
  EXPECT_EQ(2745u, nFullStop);
  EXPECT_EQ(setOwn, setFoundOwn);
  EXPECT_EQ(setSame, setFoundSame);
  EXPECT_EQ((std::set<DWORD>{187, 188, 189, 190, 3092, 3095}), setEmpty);
  // The codes whose description is their short text are those whose short text already ends with a
  // full stop, and "Undefined".
  std::set<DWORD> setSameButUndefined = setSame;
  setSameButUndefined.erase(1876);
  // "Undefined", code 1876, is the one same-text code whose short text has no full stop.
  EXPECT_EQ(setSameButUndefined, setEndsWithStop);

  // Codes 1 to 8 are shown under their identifiers.
  for (DWORD dwID = 1; dwID <= 8; ++dwID) EXPECT_STREQ(EStatusIDToString(dwID), EStatusIDToShortString(dwID));
}

TEST(StatusTexts, OnlyTheListedGroupsShareAShortText) {
  // Each set is the codes sharing one short text. The group from 187 to 3095 is the empty text.
  const std::vector<std::set<DWORD>> vecGroups = {
      {4, 1875}, {21, 2071}, {31, 1931}, {33, 329}, {48, 417}, {55, 2999}, {56, 3011}, {57, 3014}, {58, 3015},
      {63, 121}, {64, 1884}, {65, 122}, {66, 506, 543}, {79, 111}, {102, 181}, {103, 180}, {107, 552, 608},
      {112, 559}, {114, 561}, {187, 188, 189, 190, 3092, 3095}, {192, 875}, {197, 198}, {203, 1795},
      {208, 239}, {212, 213, 214, 215, 216, 217, 218, 219, 220}, {242, 243, 244}, {246, 247}, {255, 256},
      {268, 269}, {286, 287}, {293, 464}, {298, 328}, {299, 2705}, {301, 330}, {302, 331}, {303, 332},
      {304, 333}, {305, 334}, {306, 335}, {307, 336, 439, 460}, {308, 337}, {311, 338}, {313, 339}, {317, 425},
      {325, 326, 327, 357, 358, 359, 392, 393, 394, 945, 946, 947}, {341, 403, 915}, {342, 380}, {343, 381},
      {344, 382}, {345, 383, 416}, {346, 384, 404}, {347, 385, 923, 924},
      {348, 349, 350, 386, 387, 388, 919, 921, 922}, {355, 390, 931}, {356, 391, 911}, {360, 395}, {361, 396},
      {362, 397}, {363, 398}, {364, 399}, {367, 400, 951}, {368, 401}, {369, 402}, {389, 405, 406, 407},
      {410, 414}, {418, 419}, {420, 421}, {423, 424}, {436, 437, 438, 441}, {457, 458}, {476, 477}, {478, 481},
      {489, 490}, {501, 568}, {505, 569}, {531, 1408}, {539, 759}, {562, 609}, {704, 1763}, {902, 903, 942},
      {906, 912, 933}, {909, 936}, {918, 940}, {925, 926, 927}, {937, 938, 939}, {955, 956},
      {989, 991, 996, 997, 998}, {992, 993}, {1649, 1762}, {1766, 1773}, {1784, 1785}, {1818, 1819},
      {1890, 2383}, {1894, 2025}, {1900, 2019}, {2069, 2091}, {2317, 2691}, {2352, 2389}, {2366, 2370},
      {2461, 2479}, {2462, 2480}, {2481, 2482}, {2490, 2491}, {2505, 2506}, {2508, 2509}, {2511, 2512},
      {2514, 2515}, {2591, 2594}, {2601, 2614}, {2661, 2662}, {2664, 2665}, {2668, 3067}, {2673, 3072},
      {2689, 2690}, {2721, 2724}, {2737, 2784, 2798}, {2746, 2949}, {2811, 2859}, {2825, 2826},
      {2864, 2895, 2901}, {2866, 2867}, {2887, 2888}, {2892, 2893}, {2903, 2904}, {2905, 2906}, {2942, 2951},
      {2966, 3005}, {2994, 3004}, {3045, 3046}, {3047, 3048}, {3050, 3051}, {3052, 3053}, {3081, 3082},
  };
  std::map<std::wstring, std::set<DWORD>> mapCodesByText;
  std::set<std::wstring> setIdentifiers, setDescriptions;
  for (DWORD dwID = STATUS_ID_FIRST; dwID <= STATUS_ID_LAST; ++dwID) {
    // operator[] creates an empty set the first time a text is seen, so every distinct short text
    // gets exactly one entry.
    mapCodesByText[EStatusIDToShortString(dwID)].insert(dwID);
    setIdentifiers.insert(EStatusIDToString(dwID));
    setDescriptions.insert(EStatusIDToLongString(dwID));
  }
  std::set<std::set<DWORD>> setShared;
  for (const auto& [strText, setCodes] : mapCodesByText)
    if (setCodes.size() > 1) setShared.insert(setCodes);
  // Comparing sets of sets ignores the order of groups and of codes within them, so only a missing
  // or extra group, or a changed membership, fails.
  EXPECT_EQ(std::set<std::set<DWORD>>(vecGroups.begin(), vecGroups.end()), setShared);
  EXPECT_EQ(133u, vecGroups.size());

  // 3101 distinct identifiers means no two codes share one. There are 2914 distinct short texts
  // but 2924 distinct descriptions, so some codes that share a short text have different
  // descriptions.
  EXPECT_EQ(3101u, setIdentifiers.size());
  EXPECT_EQ(2914u, mapCodesByText.size());
  EXPECT_EQ(2924u, setDescriptions.size());
}

}  // namespace
