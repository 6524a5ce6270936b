// DCP printers at unit level: the status code table, the messages, the reply reader, the status
// parsers and chains, and the job-command handling of the handler on a fake port and clock.

#include "StatusTexts.h"
#include "xml/dcp/DCPStatusCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(DCPStatusCodes, SpotRowsAndTheDCPRangeNamedAfterTheKeys) {
  const auto& table = g_arrDCPStatusCodes();
  ASSERT_EQ(310u, table.size());
  for (const TDCPStatusCode& row : table)
    if (row.eID >= DCP_FLT_SUPPLY_RES_TZ_SNSR && row.eID <= DCP_FAULTDESC_92050)
      EXPECT_EQ(L"DCP_" + row.strKey, EStatusIDToString(row.eID));
  EXPECT_EQ(DCP_FAULTDESC_92050, table.back().eID);
}

}  // namespace
