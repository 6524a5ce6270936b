// The claims on a port's state word, over a fake clock: one holder at a time, a direct exchange
// inside a document, and a job taking the port over from the status application's document.

#include "PortContext.h"

#include "FakeSystem.h"

#include <gtest/gtest.h>

namespace {

// The document's claim gives the port back, or moves on to close it, only once the exchange that
// runs inside it has ended: the port never stays held with nobody holding it.
TEST(PortClaim, ADocumentWaitsForTheExchangeInsideItBeforeItMovesOnOrGivesThePortBack) {
  for (const bool bRelease : {true, false}) {
    CFakeSystem system;
    DWORD dwState = IDLE;
    CPortClaim document(dwState, system);
    ASSERT_TRUE(document.Take(IDLE, INDOC));
    {
      CPortClaim exchange(dwState, system);
      ASSERT_TRUE(exchange.Take(INDOC, PASSTHROUGH));
      system.m_onSleep = [&] {
        if (system.m_vecSleeps.size() == 3) exchange.Release();
      };
      if (bRelease)
        document.Release();
      else
        EXPECT_TRUE(document.MoveTo(ENDDOC));
      EXPECT_FALSE(exchange.IsHeld());
    }
    EXPECT_EQ(3u, system.m_vecSleeps.size()) << bRelease;
    EXPECT_EQ(bRelease ? DWORD(IDLE) : DWORD(ENDDOC), dwState);
    EXPECT_EQ(!bRelease, document.IsHeld());
  }
}

TEST(PortClaim, AJobTakesThePortOverFromADocumentOnlyBetweenExchanges) {
  CFakeSystem system;
  DWORD dwState = IDLE;
  CPortClaim document(dwState, system), exchange(dwState, system), job(dwState, system);
  EXPECT_FALSE(job.TakeOver(document, INITDOC)) << "the document holds nothing yet";
  ASSERT_TRUE(document.Take(IDLE, INDOC));
  ASSERT_TRUE(exchange.Take(INDOC, PASSTHROUGH));
  EXPECT_FALSE(job.TakeOver(document, INITDOC)) << "an exchange runs inside the document";
  exchange.Release();

  ASSERT_TRUE(job.TakeOver(document, INITDOC));
  EXPECT_FALSE(document.IsHeld());
  EXPECT_EQ(DWORD(INITDOC), dwState);
  document.Release();  // no longer the document's: the job keeps the port
  EXPECT_EQ(DWORD(INITDOC), dwState);
  EXPECT_FALSE(exchange.Take(INDOC, PASSTHROUGH)) << "nothing runs inside a job that is opening";
  EXPECT_TRUE(job.MoveTo(INDOC));
  job.Release();
  EXPECT_EQ(DWORD(IDLE), dwState);
}

TEST(PortClaim, TheApplicationKnowsNoStateOfADocumentBeingOpenedOrClosed) {
  const struct {
    DWORD dwState, dwForApplication;
  } cases[] = {{IDLE, 0}, {INITDOC, 1}, {ENDDOC, 3}, {INDOC, 3}, {PASSTHROUGH, 4}, {GETSTATUS, 5}, {OPENDOC, 3}};
  for (const auto& c : cases) EXPECT_EQ(c.dwForApplication, StateForApplication(c.dwState)) << c.dwState;
}

}  // namespace
