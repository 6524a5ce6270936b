// The simulated Zebra printer: requests that arrive in pieces, the combined status request in both
// reply forms, and the data it sends on its own.

#include "PrinterConversation.h"
#include "ZebraPrinter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string HQES_IDLE =
    "\x02\r\n  PRINTER STATUS\r\n"
    "    ERRORS:         0 00000000 00000000\r\n"
    "    WARNINGS:       0 00000000 00000000\r\n\x03\r\n";
const std::string HS_IDLE =
    "\x02"
    "030,0,0,1245,000,0,0,0,000,0,0,0\x03\r\n"
    "\x02"
    "001,0,0,0,1,2,0,0,00000000,1,000\x03\r\n"
    "\x02"
    "1234,0\x03\r\n";
const std::string HI_REPLY = "\x02ZT410-203dpi,V75.20.01Z,8,8176KB\x03\r\n";

using ZebraPrinter = CPrinterConversation<CZebraPrinter>;

TEST_F(ZebraPrinter, TheCombinedRequestIsAnsweredInThePrintersReplyForm) {
  printer.SetErrors(0x5);
  const std::string strHqes =
      "\x02\r\n  PRINTER STATUS\r\n"
      "    ERRORS:         1 00000000 00000005\r\n"
      "    WARNINGS:       0 00000000 00000000\r\n\x03\r\n";
  Write("~HQES\r\n~HS\r\n");
  EXPECT_EQ(TReplies{strHqes + HS_IDLE}, Replies());  // both answers, read as one
  Write("~HQES");
  EXPECT_EQ(TReplies{strHqes}, Replies());

  // An older printer knows no ~HQES.
  printer.SetReplyForm(CZebraPrinter::REPLY_HS);
  Write("\x10HQES\r\n\x10HS\r\n");
  EXPECT_EQ(TReplies{HS_IDLE}, Replies());
  Write("~HQES");
  EXPECT_EQ(TReplies{}, Replies());

  EXPECT_EQ(2, printer.Requests(CZebraPrinter::QUERY_HQES_HS));
  EXPECT_EQ(2, printer.Requests(CZebraPrinter::QUERY_HQES));
  EXPECT_EQ(0, printer.Requests(CZebraPrinter::QUERY_HS));
}

TEST_F(ZebraPrinter, RequestsArrivingInPiecesAreAnsweredOnceComplete) {
  const std::string strFirmware = "\"V75.20.01Z\"";
  struct TCase {
    std::vector<std::string> vecWrites;
    TReplies vecReplies;
  } aCases[] = {
      // Label data between the requests, with a tilde that begins no query.
      {{"^XA^FO10,10^FDa~b^FS^XZ", "~HQES\r\n~HS\r\n", "! U1 getvar \"appl.name\" \r\n", "\x10HI\r\n"},
       {HQES_IDLE + HS_IDLE, strFirmware, HI_REPLY}},
      {{"~", "HQ", "ES\r", "\n", "~", "H", "S\r\n"}, {HQES_IDLE + HS_IDLE}},
      {{"! U1 get", "var \"appl.", "name\" ", "\r", "\n~H", "I\r\n"}, {strFirmware, HI_REPLY}},
      // ~HQES carries no line end of its own, so nothing behind it means it stands alone.
      {{"~HQES", "\r\n~HS\r\n"}, {HQES_IDLE, HS_IDLE}},
      {{"! U1 getvar \"no.such.name\" \r\n"}, {"\"?\""}},
  };
  for (const TCase& test : aCases) {
    for (const std::string& strWrite : test.vecWrites) Write(strWrite);
    EXPECT_EQ(test.vecReplies, Replies()) << test.vecWrites.front();
  }
}

TEST_F(ZebraPrinter, HostStatusFieldsKeepTheirWidths) {
  printer.SetHostStatusField(CZebraPrinter::HS_FORMATS_WAITING, 2);
  printer.SetHostStatusField(CZebraPrinter::HS_HEAD_OPEN, 1);
  printer.SetHostStatusField(CZebraPrinter::HS_LABELS_REMAINING, 5);
  Write("~HS\r\n");
  const TReplies vecReplies = Replies();
  ASSERT_EQ(1u, vecReplies.size());
  EXPECT_EQ(
      "\x02"
      "030,0,0,1245,002,0,0,0,000,0,0,0\x03\r\n"
      "\x02"
      "001,0,1,0,1,2,0,0,00000005,1,000\x03\r\n"
      "\x02"
      "1234,0\x03\r\n",
      vecReplies[0]);
  EXPECT_GE(vecReplies[0].size(), 80u);  // a monitor asking ~HS alone reads 80 bytes
  EXPECT_THROW(printer.SetHostStatusField(CZebraPrinter::HS_FIELDS, 1), std::out_of_range);
}

TEST_F(ZebraPrinter, RfidDataFollowsItsTriggerInsideADocumentOnce) {
  const std::string strRfid = "<RFID><EPCDATA>3000AB</EPCDATA></RFIDEND>";
  printer.QueueRfidData(strRfid);
  Write("^XA^RFR,H^FS^XZ");  // no document open
  EXPECT_EQ(TReplies{}, Replies());
  StartDocument();
  Write("^XA^RFR,H^FS^X");
  EXPECT_EQ(TReplies{}, Replies());
  Write("Z");
  EXPECT_EQ(TReplies{strRfid}, Replies());
  Write("^XA^XZ");
  EXPECT_EQ(TReplies{}, Replies());

  // After a status query: the status reply first.
  printer.QueueRfidData(strRfid, "~HS");
  Write("~HS\r\n");
  EXPECT_EQ((TReplies{HS_IDLE, strRfid}), Replies());
}

TEST_F(ZebraPrinter, AnRfidPrinterReportsEveryLabelItEncodes) {
  const std::string strRfid = "<EPCDATA>3000AB</EPCDATA>";
  printer.ReportRfidDataOfEveryLabel(strRfid);
  StartDocument();
  Write("^XA^RFW,H^FS^XZ^XA^RFW,H^FS^X");
  EXPECT_EQ(TReplies{strRfid}, Replies());
  Write("Z");
  EXPECT_EQ(TReplies{strRfid}, Replies());
  // Switched off, it encodes nothing; switched on again, it reports the labels it gets.
  printer.SwitchOff(true);
  Write("^XA^RFW,H^FS^XZ");
  printer.SwitchOff(false);
  EXPECT_EQ(TReplies{}, Replies());
  Write("^XA^RFW,H^FS^XZ^XA^XZ");
  EXPECT_EQ((TReplies{strRfid, strRfid}), Replies());

  // Data queued once replaces the reports.
  printer.QueueRfidData(strRfid);
  Write("^XA^XZ^XA^XZ");
  EXPECT_EQ(TReplies{strRfid}, Replies());
  Write("^XA^XZ");
  EXPECT_EQ(TReplies{}, Replies());
}

TEST_F(ZebraPrinter, ASilentPrinterAnswersWhatItHeldOnceItSpeaks) {
  printer.SetSilent(true);
  printer.QueueRfidData("<EPCDATA>E2</EPCDATA>", "");
  StartDocument();
  Write("~HS\r\n");
  Write("~HI\r\n");
  EXPECT_EQ(TReplies{}, Replies());
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HS));
  EXPECT_EQ(1, printer.Requests(CZebraPrinter::QUERY_HI));

  printer.SetSilent(false);
  // The RFID data was due behind the first request of the document.
  EXPECT_EQ((TReplies{HS_IDLE, "<EPCDATA>E2</EPCDATA>", HI_REPLY}), Replies());
}

}  // namespace
