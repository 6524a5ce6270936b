/*
 * Polls EasyPlug label printers for their status and turns the reply into a status code and a job
 * text. PollStatus chooses between the job-time request and the full request by setting
 * m_bJobTimeRequest, which StartExchange reads when it initialises the writer. CEasyPlugPortReader
 * cuts the eight-byte status field out of the last whole 40-byte record, and DecodeEasyPlugField
 * looks its error code up in the ERRORS table. During a job only a running printer ends the poll,
 * so an error holds the job. TParseHandlerEasyPlug passes the clear-all command on with a delay
 * and measures the driver's markers.
 */
#include "TEasyPlugPrinterHandlerClass.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// A status record is at least 40 bytes; the reader does not look for one in fewer.
constexpr int RECORD_SIZE = 40;
// The status field: four digits of error code, and at index 6 the flag '1' when the code is set.
constexpr int FIELD_SIZE = 8;
// The job-time request asks the status; the status application's adds "#!P1".
constexpr char JOB_STATUS_REQUEST[] = "#!A1\r\n#!X0#G\r\n";
constexpr char FULL_STATUS_REQUEST[] = "#!A1\r\n#!X0#G\r\n#!P1\r\n";
// The status code given to any nonzero error code that no table row holds.
constexpr LONG UNKNOWN_ERROR_STATUS = 100;

// One table row: the printer's code, the text shown after "Error - ", and the status number
// reported instead of the code when it is not 0, as 5064 reports 5063.
struct TEasyPlugError {
  SHORT nCode;
  const wchar_t* pszText;
  LONG nStatusNumber = 0;  // 0: the code itself
};

// The printer's error codes; every one stops the printer.
constexpr TEasyPlugError ERRORS[] = {
    {1000, L"No new command"}, {1001, L"Parameter Table"}, {1002, L"Comm.sorting"}, {1003, L"Too many slashes"},
    {1004, L"Slash w / o param"}, {1005, L"2 same commands"}, {1006, L"Letter incorrect"},
    {1007, L"Command incorr"}, {1008, L"Subcomm.incorr"}, {1009, L"Param.tab inc"}, {1010, L"#ER x #Q !"},
    {1011, L"#ER missing"}, {1012, L"#IM x #Q !"}, {1013, L"Comm.flag inc"}, {1014, L"Uninit integer"},
    {1015, L"Uninit float"}, {1016, L"Uninit string"}, {1017, L"Uninit discr"}, {1018, L"Too many discr"},
    {1019, L"Uninit BCD para"}, {1020, L"Too much image"}, {1021, L"Uninit image par"}, {1022, L"Too many files"},
    {1023, L"Uninit File Para"}, {1024, L"Com.too long"}, {1025, L"Com twice there"}, {1026, L"Comm.w / o.flag"},
    {1027, L"Uninit parameter"}, {1028, L"Parameter uninit"}, {1029, L"Param.incorr"}, {1030, L"Command incorr"},
    {1031, L"Too many slashes"}, {1032, L"Incorrect char"}, {1033, L"Uninit flash par"},
    {1034, L"Uninit restrict"}, {1035, L"Uninit combi"}, {1036, L"Wrong combi para"}, {1037, L"Software error"},
    {1038, L"Software error"}, {1087, L"OLV not active"}, {1088, L"No realtimeclock"}, {1089, L"Seek Fkt.Error"},
    {1090, L"Incomplete Job"}, {1091, L"Wrong var field"}, {1092, L"Rename file"}, {1093, L"Delete file"},
    {1094, L"More than 3 figs"}, {1097, L"Out of memory"}, {1099, L"File end"}, {1110, L"Opening Bracket"},
    {1111, L"Closing Bracket"}, {1112, L"Para: No Value"}, {1113, L"No Default Value"}, {1114, L"< Limit value"},
    {1115, L"> Limit value"}, {1120, L"Incorr.logo no"}, {1121, L"Logo exists"}, {1122, L"Creating logo"},
    {1123, L"Rename logo"}, {1124, L"Logo file"}, {1125, L"Delete error"}, {1126, L"File creation"},
    {1127, L"File format"}, {1128, L"File exists"}, {1130, L"Float overflow"}, {1131, L"Combi overflow"},
    {1140, L"Line too long"}, {1141, L"Para.incorr.Bl"}, {1150, L"Integer overflow"}, {1160, L"String too long"},
    {1170, L"X Pos > width"}, {1171, L"X Pos < zero"}, {1172, L"Y Pos > length"}, {1173, L"Y Pos < zero"},
    {1174, L"Max width : right"}, {1175, L"Max width : left"}, {1176, L"Max length : top"},
    {1177, L"Max length : bot"}, {1178, L"x Dots < zero"}, {1200, L"GetRLE reset st"}, {1201, L"GetRLE error st"},
    {1210, L"itoa Short Strin"}, {1240, L"New FS>E"}, {1241, L"New Read Pointer"}, {1242, L"New FE in job"},
    {1243, L"New delete order"}, {1244, L"New wrong pos"}, {1245, L"New no space"}, {1246, L"New HP no space"},
    {1247, L"Out of memory"}, {1260, L"TimeDate string"}, {1270, L"# - comm.invalid"}, {1272, L"Wrong #!"},
    {1273, L"Wrong #!C"}, {1276, L"#!P wrong number"}, {1277, L"Wrong #!S"}, {1278, L"Wrong #!X"},
    {1279, L"#!X wrong number"}, {1282, L"Spooler FB > L"}, {1285, L"#!- comm.incorrect"}, {1290, L"Label limit"},
    {1291, L"Draw field"}, {1300, L"Invalid Command"}, {1301, L"Table full"}, {1310, L"Wrong Field ID"},
    {1320, L"No Default Value"}, {1321, L"Bar Code Object"}, {1322, L"Logo Object"}, {1323, L"Line Object"},
    {1324, L"Rectangle Object"}, {1325, L"Truedoc Object"}, {1326, L"Fix Field Creati"},
    {1327, L"Update Field Cre"}, {1328, L"Var Field Creati"}, {1329, L"Count Field Crea"},
    {1330, L"Create clk.field"}, {1331, L"Field type inv."}, {1332, L"Field length inc."},
    {1333, L"Logo not there"}, {1334, L"#YV Data incorr."}, {1335, L"#YV Field cont."}, {1336, L"#YV no.incorr."},
    {1390, L"Web width zero"}, {1391, L"Web > Width"}, {1392, L"Job memory full"}, {1393, L"Job struct creat"},
    {1394, L"Invalidation"}, {1395, L"Label too wide"}, {1396, L"Label too long"}, {1397, L"Label too short"},
    {1398, L"Label too small"}, {1470, L"X - Offset"}, {1471, L"Y - Offset"}, {2000, L"Double var name"},
    {2002, L"Var.data length"}, {2003, L"Expr.bracket"}, {2004, L"Exp.quotemark"}, {2005, L"Exp.comma pos."},
    {2006, L"Exp.functionname"}, {2007, L"Exp.fct.paratype"}, {2008, L"Exp.fct.paraCnt"},
    {2009, L"Exp.name wrong"}, {3000, L"RS232 Overrun"}, {3001, L"RS232 Parity"}, {3002, L"RS232 Frame"},
    {3003, L"RS232 Overrun"}, {3004, L"RS232 Parity"}, {3005, L"RS232 Frame"}, {3010, L"Spooler Overflow"},
    {3011, L"Send buffer full"}, {4100, L"No OLV data"}, {4101, L"OLV limit exceed"}, {4103, L"OLV barcode type"},
    {4104, L"OLV Timeout"}, {4105, L"No OLV response"}, {4106, L"OLV Software"}, {5000, L"Bus device"},
    {5001, L"No gap found"}, {5002, L"Out of paper"}, {5003, L"Cover open"}, {5004, L"Rewinder mat.tear"},
    {5005, L"Knife - fault"}, {5006, L"Head - fault"}, {5008, L"Out of ribbon"}, {5009, L"USI start error"},
    {5010, L"Paper jam"}, {5012, L"Delete H8 loader"}, {5013, L"Prog H8 loader"}, {5014, L"Power"},
    {5015, L"Scanner"}, {5016, L"ALX Rewinder"}, {5017, L"Power Supply"}, {5018, L"Dot check area"},
    {5020, L"I2C Timeout xx"}, {5021, L"I2C Conf.xx"}, {5022, L"I2C Busy xx"}, {5023, L"I2C LAB xx"},
    {5024, L"I2C BER xx"}, {5025, L"I2C Polling xx"}, {5051, L"Barcode Infeed 1"}, {5052, L"Barcode Infeed 2"},
    {5053, L"Barcode Infeed 3"}, {5054, L"Barcode Infeed 4"}, {5055, L"Infeed 1 empty"}, {5056, L"Infeed 2 empty"},
    {5057, L"Infeed 3 empty"}, {5058, L"Infeed 4 empty"}, {5060, L"Stacker full"}, {5061, L"Dispenser motor"},
    {5062, L"Disp.lift motor"}, {5063, L"Head opened"}, {5064, L"Head opened", 5063}, {5100, L"No H8 response"},
    {5101, L"Headadjust error"}, {5102, L"Dot Defective"}, {5120, L"Home position"}, {5121, L"Touch down"},
    {5122, L"PLC not ready"}, {5130, L"PSU xxxxxxxx"}, {5150, L"No USI interface"}, {5151, L"Applic.interf"},
    {5200, L"Home position"}, {5201, L"Touch down"}, {5203, L"Touch down sens"}, {5204, L"Start delay"},
    {5205, L"Applicator gen."}, {5206, L"Applicator resp."}, {5207, L"Appl.driver 1"}, {5208, L"Appl.driver 2"},
    {5209, L"Appl.driver 3"}, {5210, L"Appl.driver 4"}, {5500, L"Unknown"}, {5501, L"General"},
    {5502, L"RFID internal"}, {5510, L"RFID COM timeout"}, {5512, L"COM open failed"}, {5513, L"Get baud failed"},
    {5521, L"No transponder"}, {5522, L"Tag write err"}, {5523, L"Tag address err"}, {5524, L"CMD not applicable"},
    {5525, L"Tag read err"}, {5526, L"Tag select first"}, {5527, L"Tag RF comm err"}, {5528, L"EEPROM failure"},
    {5529, L"Parameter range"}, {5530, L"Unknown CMD"}, {5531, L"Protocol length"}, {5532, L"CMD not avail."},
    {5540, L"ISO error #1"}, {5541, L"ISO error #2"}, {5542, L"ISO error #3"}, {5543, L"ISO error #15"},
    {5544, L"ISO error #16"}, {5545, L"ISO error #17"}, {5546, L"ISO error #18"}, {5547, L"ISO error #19"},
    {5548, L"ISO error #20"}, {5549, L"ISO error ? ? ?"}, {5550, L"Wrong tag type"}, {5551, L"Max Tags failed"},
    {5560, L"TCS full / cover"}, {5590, L"Odd hex string"}, {5600, L"Job without #Q"}, {5601, L"Job memory full"},
    {6000, L"Param.incorrect"}, {6001, L"Nov.prog.err."}, {6002, L"New prog.vers"}, {6003, L"Memory error"},
    {6004, L"Load H8 program"}, {6005, L"Fixfont data"}, {6006, L"Speedofont data"}, {6010, L"Printengine soft"},
    {6030, L"Param.checksum"}, {6031, L"New Parameters"}, {6101, L"No sensor found"}, {6200, L"Filesystem regis"},
    {6201, L"File sys.format"}, {6202, L"Drive open"}, {6203, L"Filesystem close"}, {6204, L"Disk directory"},
    {6205, L"Write disk"}, {6206, L"Read disk"}, {6207, L"No file card"}, {6300, L"Out of memory"},
    {6301, L"Incomplete job"}, {6310, L"Centr.Timeout"}, {6311, L"Centr.Timeout"}, {8001, L"Shared Memory"},
    {8002, L"Stream Buffer"}, {8103, L"TrueDoc Font"}, {8104, L"Speedo alloc"}, {8105, L"Load TrueType"},
    {8106, L"Fonttype wrong"}, {8107, L"Character set"}, {8108, L"Symbol set"}, {8109, L"TT - specifications"},
    {8110, L"Unknown char."}, {8111, L"Stream type"}, {8112, L"Font not supp."}, {8200, L"Fixfont number"},
    {8201, L"Font downl.full"}, {8202, L"Font deleted"}, {8300, L"Bar code corr"}, {8301, L"Bar code data"},
    {8302, L"Barcode checksum"}, {8303, L"Bar code sample"}, {8304, L"Bar c.plain - copy"},
    {8305, L"Bar code print"}, {8306, L"Plain - copy len"}, {8307, L"Readline dist"}, {8308, L"Bar code ratio"},
    {8309, L"Module range"}, {8310, L"Bar code element"}, {8311, L"Barcode table"}, {8400, L"PDF417 ECC"},
    {8401, L"PDF417 Lines"}, {8402, L"PDF417 Columns"}, {8403, L"PDF417 Style"}, {8404, L"PDF417 Command"},
    {8405, L"PDF417 Size"}, {8406, L"PDF417 Details"}, {8407, L"PDF417 Coding"}, {8500, L"Code 25Int len"},
    {8501, L"Postcode length"}, {8600, L"EAN Length"}, {8601, L"UPCE Numbers sys."}, {8700, L"IDM Data with 0"},
    {8701, L"IDM Data length"}, {8702, L"IDM Coding"}, {8703, L"IDM Self - test"}, {8704, L"IDM Init.error"},
    {8705, L"IDM rows / columns"}, {8760, L"EAN128 field len"}, {8761, L"EAN128 Data type"},
    {8762, L"EAN128 Ident"}, {8800, L"Maxicode Mode"}, {8801, L"Maxicode Sys no"}, {8802, L"Maxicode Zipcode"},
    {8803, L"Maxicode Class"}, {8804, L"Maxi.Sec.mess"}, {8805, L"Maxicode Country"}, {8830, L"Cod49 Datalength"},
    {8031, L"Cod49 wrong data"}, {8850, L"Unknown filetype"}, {8851, L"Graphic open"}, {8852, L"Graphic header"},
    {8853, L"Graphic palette"}, {8854, L"Graphic read"}, {8856, L"Free store size"}, {8900, L"Codablock columns"},
    {8901, L"Codablock rows"}, {8902, L"Codablock softw"}, {8903, L"Codablock infogr"}, {8950, L"Logo open"},
    {8951, L"File format"}, {8952, L"Not installed"}, {9000, L"Wrong errornum"}, {9001, L"Software Error"},
    {9003, L"Print head type"}, {9005, L"No Printhead"}, {9007, L"Bad MAC Address"}, {9009, L"Temporary MAC"},
    {9011, L"Bootloader ext."}, {9013, L"Head voltage"}, {9014, L"Motor voltage"}, {9015, L"Network init"},
    {9016, L"DHCP Failed"}, {9017, L"RTC read failed"}, {9018, L"#!CA wrong Pos."}, {9020, L"Param.ID wrong"},
    {9022, L"No network link"}, {9024, L"Not possible !"}, {9030, L"Log file : CF full"},
    {9031, L"Log file : nnnn"}, {9032, L"EP file log stop"}, {9034, L"Use min 16MB RAM"},
    {9035, L"No printpr.stop"}, {9036, L"DMA switch off"},
};

// Linear search of the table, returning the first row with the code, or nullptr when none has it;
// DecodeEasyPlugField treats nullptr as an unknown error.
const TEasyPlugError* FindError(int nCode) {
  auto entry = std::find_if(std::begin(ERRORS), std::end(ERRORS), [&](const TEasyPlugError& e) { return e.nCode == nCode; });
  return entry != std::end(ERRORS) ? entry : nullptr;
}

}  // namespace

// Scans backward from the last offset at which a whole 40-byte record still fits, so the newest
// complete record wins and a partly received one is skipped; with 50 bytes, p runs from 10 down to
// 0. A match at p = 3 sets the frame start to 4 and the end to 12, the eight bytes behind 'S'.
// Fewer than 40 bytes, a null buffer or no match give false. The third argument is not used.
bool CEasyPlugPortReader::CustomCheckFunction(const BYTE* pBuffer, int nReceived, int) {
  if (!pBuffer || nReceived < RECORD_SIZE) return false;
  for (int p = nReceived - RECORD_SIZE; p >= 0; --p) {
    if (pBuffer[p] == 'S' && pBuffer[p + 5] == 'A' && pBuffer[p + 9] == 'M' && pBuffer[p + 16] == 'F' &&
        pBuffer[p + 23] == 'K') {
      m_nFrameStart = p + 1;
      m_nFrameEnd = p + 1 + FIELD_SIZE;
      return true;
    }
  }
  return false;
}

// The clear-all command is passed on as data, and after it the delay function is called with the
// parameter 1000. The driver's markers are registered behind it.
void TParseHandlerEasyPlug::RegisterCommands() {
  AddCommand(COMMAND_CLEAR_ALL, 1, FLAG_CALL_AFTER | FLAG_AS_DATA, FUNCTION_DELAY, 1000, "#!CA\r\n", -1, 1);
  RegisterShortDriverMarkers();
}

// Every command id, the clear-all included, is measured by the driver-marker rule, which needs 13
// bytes at hand.
bool TParseHandlerEasyPlug::GetCommandLength(const BYTE* pData, DWORD dwAvailable, DWORD dwCommandId,
                                             DWORD& dwLength) {
  return GetDriverMarkerLength(pData, dwAvailable, dwCommandId, dwLength, 13);
}

// Only a field of at least eight characters with '1' at index 6 has its first four characters read
// as the code. Anything else leaves the code at 0, which, like a parsed 0, means a running printer
// with the text "Printing" and status 0.
TEasyPlugStatus DecodeEasyPlugField(const std::string& strField) {
  int nCode = 0;
  if (strField.size() >= FIELD_SIZE && strField[6] == '1')
    TParseHandler::GetNumberFromBuffer(reinterpret_cast<const BYTE*>(strField.data()),
                                       static_cast<DWORD>(strField.size()), 0, 4, nCode);
  TEasyPlugStatus status;
  if (nCode == 0) {
    status.strJobText = L"Printing";
    return status;
  }
  // Any nonzero code stops the printer, whether or not the table holds it.
  status.eState = EASYPLUG_STOP;
  if (const TEasyPlugError* pError = FindError(nCode)) {
    // For "5002xx1x" the code 5002 gives status 5002 and "Error - Out of paper"; 5064 gives status
    // 5063 with "Error - Head opened".
    status.nStatusCode = pError->nStatusNumber != 0 ? pError->nStatusNumber : pError->nCode;
    status.strJobText = std::wstring(L"Error - ") + pError->pszText;
    return status;
  }
  // A code without a row, such as 1234, gives "Error - Unknown error: 1234" and status 100; 64
  // characters hold this text for any int.
  wchar_t szText[64];
  swprintf(szText, std::size(szText), L"Error - Unknown error: %d", nCode);
  status.nStatusCode = UNKNOWN_ERROR_STATUS;
  status.strJobText = szText;
  return status;
}

// Status queries wait until done; the first parse handler is cleared and the EasyPlug one is
// installed as the second.
TEasyPlugPrinterHandlerClass::TEasyPlugPrinterHandlerClass(DWORD* pPortState, CSystem* pSystem,
                                                           TPortContext* pContext)
    : TDirectQueryHandlerClass(pPortState, pSystem, pContext, EStatusQueryWait::UntilDone) {
  SetParseHandler(nullptr);
  SetParseHandler2(std::make_unique<TParseHandlerEasyPlug>());
}

CPortReader* TEasyPlugPrinterHandlerClass::CreatePortReader() {
  return new CEasyPlugPortReader(m_pSystem.get(), m_hPort, this);
}

// PollStatus sets m_bJobTimeRequest before each step, so the request matches the kind of poll.
// Subtracting one from sizeof leaves the terminating zero out of the request.
void TEasyPlugPrinterHandlerClass::StartExchange(CPortCommunicator& communicator) {
  if (m_bJobTimeRequest)
    communicator.Writer().Init(JOB_STATUS_REQUEST, sizeof(JOB_STATUS_REQUEST) - 1);
  else
    communicator.Writer().Init(FULL_STATUS_REQUEST, sizeof(FULL_STATUS_REQUEST) - 1);
  CPortReader& reader = communicator.Reader();
  // No start or end markers are set: FRAME_CUSTOM leaves the framing of the reply to the reader's
  // CustomCheckFunction.
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
  reader.m_nExpectedState = -1;
  reader.m_nTimeout = DEFAULT_READ_TIMEOUT_MS;
}

DWORD TEasyPlugPrinterHandlerClass::PollStatus(TPrinterStatus* pStatus, DWORD* pdwActivity, DWORD& dwDone) {
  // Keeps the status code and the first native code together on every path that reports a status;
  // 5002 stays 5002 in both.
  auto setStatus = [&](LONG nCode) {
    pStatus->nStatusCode = nCode;
    pStatus->anNativeCodes[0] = static_cast<SHORT>(nCode);  // the low 16 bits
  };
  // A port without a back channel cannot answer, so the poll reports that at once and is done, in
  // a job too, so the job is not held.
  if (!IsBiDirPort(m_strPortName.c_str(), GetId())) {
    setStatus(STATUS_CODE_NOT_BIDIRECTIONAL);
    dwDone = 1;
    return 1;
  }
  // A job-time poll asks the status alone, and only a running printer lets the job go on.
  const bool bJobTime = pdwActivity != nullptr;
  // Set before StepExchange so that StartExchange writes the matching request.
  m_bJobTimeRequest = bJobTime;
  std::string strField;
  switch (StepExchange(pStatus, strField)) {
    // Still writing or reading: the status shows in-progress and dwDone is not touched.
    case EExchangeStep::Waiting:
      setStatus(STATUS_CODE_IN_PROGRESS);
      return 1;
    case EExchangeStep::Reply: {
      // A reply shorter than a field is ignored: 1 is returned with no status set and dwDone not
      // set.
      if (strField.size() < FIELD_SIZE) return 1;
      const TEasyPlugStatus status = DecodeEasyPlugField(strField);
      setStatus(status.nStatusCode);
      SetJobStatusText(status.strJobText.c_str());
      dwDone = 1;
      // Outside a job, any decoded reply ends the poll. In a job only EASYPLUG_RUN does, and a
      // stopped printer also marks the activity as a printer error, so an error code keeps the job
      // from going on.
      if (bJobTime) {
        dwDone = status.eState == EASYPLUG_RUN ? 1 : 0;
        if (status.eState == EASYPLUG_STOP) *pdwActivity = ACTIVITY_PRINTER_ERROR;
      }
      return 1;
    }
    // Any other outcome of the exchange is a failure, returned as 0 with the status untouched.
    default:
      return 0;
  }
}
