// The status block as the status application reads it: the status code in front of the printer's
// own codes.

#include "PrinterStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The block's 20 places of 16 bits: the twelve codes, then the eight level words.
std::vector<SHORT> Places(const TPrinterStatus& status) {
  // The twelve native codes come first, then the eight level words read as signed 16-bit values,
  // matching the order PutStatusCodeFirst fills.
  std::vector<SHORT> vecPlaces(std::begin(status.anNativeCodes), std::end(status.anNativeCodes));
  for (WORD wLevel : status.awLevels) vecPlaces.push_back(static_cast<SHORT>(wLevel));
  return vecPlaces;
}

TEST(PrinterStatus, TheStatusCodeGoesInFrontAndTheCodeItPushesAsideTakesTheFirstFreePlace) {
  std::vector<SHORT> vecFull(20);
  // Places 0 to 18 hold the codes 1 to 19. Only place 19, the last level word, is zero and so
  // free.
  for (SHORT i = 0; i < 19; ++i) vecFull[i] = static_cast<SHORT>(i + 1);  // 1 to 19, the last place free
  std::vector<SHORT> vecFullAfter = vecFull;
  vecFullAfter[0] = 40;
  // Status 40 takes place 0, and the code 1 it pushes aside goes to place 19, the only free place.
  vecFullAfter[19] = 1;
  // Every place holds 3, so no place is free. After 40 takes place 0, the 3 that was there has
  // nowhere to go and is lost.
  std::vector<SHORT> vecNoRoom(20, 3);
  std::vector<SHORT> vecNoRoomAfter = vecNoRoom;
  vecNoRoomAfter[0] = 40;
  const struct {
    const char* pszName;
    LONG nStatusCode;
    std::vector<SHORT> vecBefore;
    std::vector<SHORT> vecAfter;
  } cases[] = {
      {"no code of the printer", 11, {}, {11}},
      {"already in front", 11, {11, 4}, {11, 4}},
      {"pushed to the first free place", 5, {7, 8}, {5, 8, 7}},
      {"pushed to the place that holds the status code", 5, {7, 5, 9}, {5, 7, 9}},
      {"a first code of none is not kept", 5, {-3, 4}, {5, 4}},
      {"into the level words", 40, vecFull, vecFullAfter},
      {"no place free: the first code is lost", 40, vecNoRoom, vecNoRoomAfter},
      {"status 0 leaves the codes", 0, {3, 4}, {3, 4}},
      {"the monitor's own codes leave them", STATUS_CODE_NONE_YET, {2}, {2}},
      {"not reached", STATUS_CODE_NO_ANSWER, {-1}, {-1}},
  };
  // Each case is padded with zeros to 20 places and split into 12 codes and 8 level words. For
  // example, {7, 8} with status 5 becomes {5, 8, 7}, because 7 moves to place 2, the first zero.
  for (const auto& c : cases) {
    TPrinterStatus status{};
    status.nStatusCode = c.nStatusCode;
    std::vector<SHORT> vecPlaces = c.vecBefore;
    vecPlaces.resize(20);
    std::copy(vecPlaces.begin(), vecPlaces.begin() + 12, status.anNativeCodes);
    std::copy(vecPlaces.begin() + 12, vecPlaces.end(), status.awLevels);
    std::vector<SHORT> vecExpected = c.vecAfter;
    vecExpected.resize(20);
    PutStatusCodeFirst(status);
    EXPECT_EQ(vecExpected, Places(status)) << c.pszName;
    // Moving the codes never changes the status code itself.
    EXPECT_EQ(c.nStatusCode, status.nStatusCode) << c.pszName;
  }
}

}  // namespace
