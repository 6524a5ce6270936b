/*
 * Sends the WSI status queries and parses their replies into the query's TStatusResult: the ink
 * and solvent cartridges, the configuration text stored as firmware version, the status bits, the
 * job name and two counters. Each sender's Init writes its fixed request, stores its state as the
 * reader's expected state and selects FRAME_CUSTOM with no start or end bytes. ParseResponse then
 * writes through context.m_pResult, not into the TWsiStatusResult argument. Status replies become
 * entries through g_WsiStatusBitTable, whose 1-based byte numbers are named by WsiStatusByteName.
 */
#include "CWSICommandSenders.h"

#include "TextFunctions.h"

#include <algorithm>

namespace {

// The requests as the printer expects them, their trailers included.
constexpr BYTE REQUEST_C2[WSI_FRAME_EXTRA] = {0x01, 0x1C, 0x1C, 'C', '2', 0x13, 0x1C, 0x1C, 0x02, 0x03, 0x5F, 0x2C};
// The requests differ only in their two letters and their last two bytes. Each array is
// WSI_FRAME_EXTRA bytes long, and Init sends it whole.
constexpr BYTE REQUEST_C1[WSI_FRAME_EXTRA] = {0x01, 0x1C, 0x1C, 'C', '1', 0x13, 0x1C, 0x1C, 0x02, 0x03, 0x3F, 0x51};
constexpr BYTE REQUEST_S1[WSI_FRAME_EXTRA] = {0x01, 0x1C, 0x1C, 'S', '1', 0x13, 0x1C, 0x1C, 0x02, 0x03, 0x44, 0x44};
constexpr BYTE REQUEST_M1[WSI_FRAME_EXTRA] = {0x01, 0x1C, 0x1C, 'M', '1', 0x13, 0x1C, 0x1C, 0x02, 0x03, 0x29, 0x38};
constexpr BYTE REQUEST_B5[WSI_FRAME_EXTRA] = {0x01, 0x1C, 0x1C, 'B', '5', 0x13, 0x1C, 0x1C, 0x02, 0x03, 0x3B, 0x68};

// Number of status values read from the S1 reply. It matches the 21 names below and the highest
// byte number used in the bit table.
constexpr size_t STATUS_BYTES = 21;
// At most 15 characters after the header are taken as the firmware version, before trailing
// whitespace is cut.
constexpr size_t FIRMWARE_MAX = 15;
// Reply offsets at which WsiNumber reads the two B5 counters; the print count sits before the
// product count.
constexpr size_t TOTAL_PRINT_COUNT_AT = 19;
constexpr size_t TOTAL_PRODUCT_COUNT_AT = 24;
// In the M1 reply, the digit at offset 9 gives the number of name cells. The cells begin at offset
// 10 and are CELL_SIZE bytes each.
constexpr size_t JOB_NAME_COUNT_AT = 9;
constexpr size_t JOB_NAME_CELLS_AT = 10;
constexpr size_t CELL_SIZE = 5;
// Format selector passed to FormatDateText for the cartridges' expiry dates.
constexpr DWORD DATE_FORMAT_SLASHED = 1;

// Indexed by byte number minus 1, so "Error Byte 4" belongs to byte 21, the last one.
const wchar_t* const STATUS_BYTE_NAMES[STATUS_BYTES] = {
    L"Error Byte 1",   L"Error Byte 2",   L"Error Byte 3",       L"Warning Byte 1", L"Warning Byte 2",
    L"Warning Byte 3", L"Warning Byte 4", L"Warning Byte 5",     L"Warning Byte 6", L"Warning Byte 7",
    L"Warning Byte 8", L"Warning Byte 9", L"Traffic Light Byte", L"Status Byte 1",  L"Status Byte 2",
    L"Status Byte 3",  L"Status Byte 4",  L"Status Byte 5",      L"Status Byte 6",  L"Status Byte 7",
    L"Error Byte 4",
};

// A cartridge's four parameters: serial number, id, expiry date and the level from its emptiness
// digit (0-4 full, then 20 % less every 10, never below 5 %).
void AddWsiCartridge(TStatusResult& result, EConsumableID eCartridge, const std::string& strId,
                     const std::string& strSerial, const std::string& strDate, BYTE byDigit) {
  // Serial number and id are widened as they came in the reply. The date is reformatted and stored
  // as a TDateText rather than as plain text.
  result.AddConsumableValue(eCartridge, SerialNumber, TParameterValue(WidenReplyText(strSerial)));
  result.AddConsumableValue(eCartridge, Id, TParameterValue(WidenReplyText(strId)));
  result.AddConsumableValue(eCartridge, ExpiryDate,
                            TParameterValue(TDateText{FormatDateText(WidenReplyText(strDate), DATE_FORMAT_SLASHED)}));
  // Integer division: digit 7 gives (5 - 12/10) * 20 = 80, digit 25 gives (5 - 3) * 20 = 40, and
  // digit 50 gives 0, which is raised to 5.
  const int nLevel = std::max((5 - (byDigit + 5) / 10) * 20, 5);
  result.AddConsumableValue(eCartridge, Level, TParameterValue(int64_t{nLevel}, UNIT_PERCENT));
}

}  // namespace

// Read column by column, each row gives a native code, a bit from 0 to 7, a status byte from 1 to
// 21, an enabled flag, an entry type and a status id; rows with the flag 0 are never reported.
// Rows are not sorted by byte and the parse loop keeps table order, so for example bit 1 of byte
// 18 comes out before the byte 14 rows. Several bits map to the same id, OutOfInk among them, so
// one reply can yield several entries with that id.
const std::array<TWsiStatusBit, 162> g_WsiStatusBitTable = {{
    {1000, 0, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorChargeError},
    {1001, 1, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorEHTTrip},
    {1002, 2, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorGutterFault},
    {1003, 3, 1, 1, STATUS_TYPE_ERROR, OutOfInk},
    {1004, 4, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorPumpFault},
    {1005, 5, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorCabinetTooHot},
    {1006, 6, 1, 1, STATUS_TYPE_ERROR, WSI_ErrorInkCoreServiceOverdue},
    {1007, 7, 1, 1, STATUS_TYPE_ERROR, NoViscosityControl},
    {1008, 0, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorBadNozzle},
    {1009, 1, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorModulationDriverOverTemperature},
    {1010, 2, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorNoPhraseDataFromPrintEngine},
    {1011, 3, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorPhaseThresholdAtMinimumDuringAutoMod},
    {1012, 4, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorPhaseThresholdAtMaximumDuringAutoMod},
    {1013, 5, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorAutoModulationFailedToObtainGoodPhase},
    {1014, 6, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorAutoModulationInitialPhasingTrimFailed},
    {1015, 7, 2, 1, STATUS_TYPE_ERROR, WSI_ErrorModilationReadBackFailed},
    {1016, 0, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorRasterMemoryOverFLowDetected},
    {1017, 1, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorValveError},
    {1018, 2, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorInkCoreNotFilling},
    {1019, 3, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorInsufficientInkToFillInkCore},
    {1020, 4, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorDateTimeNotSet},
    {1021, 5, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorNewInkCoreHasDifferentInk},
    {1022, 6, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorEHTNotCalibrated},
    {1023, 7, 3, 1, STATUS_TYPE_ERROR, WSI_ErrorUnsupportedInkCore},
    {1024, 0, 21, 1, STATUS_TYPE_ERROR, WSI_ErrorNandFlashError},
    {1025, 1, 21, 1, STATUS_TYPE_ERROR, WSI_ErrorValveMonitorError},
    {213, 1, 18, 1, STATUS_TYPE_WARNING, WSI_WarningPrintheadOff},
    {181, 1, 14, 1, STATUS_TYPE_WARNING, WSI_WarningPrintheadStarting},
    {182, 2, 14, 1, STATUS_TYPE_WARNING, WSI_WarningPrintheadReady},
    {183, 3, 14, 1, STATUS_TYPE_WARNING, Printing},
    {100, 0, 4, 1, STATUS_TYPE_WARNING, PrintheadOverheat},
    {101, 1, 4, 1, STATUS_TYPE_WARNING, PrintheadTooCold},
    {102, 2, 4, 1, STATUS_TYPE_WARNING, WSI_WarningJetVelocityTooLow},
    {103, 3, 4, 1, STATUS_TYPE_WARNING, WSI_WarningJetVelocityTooHigh},
    {104, 4, 4, 1, STATUS_TYPE_WARNING, WSI_WarningGutterFaultShutdownDisabled},
    {105, 5, 4, 1, STATUS_TYPE_WARNING, WSI_WarningHeadCoverRemoved},
    {106, 6, 4, 1, STATUS_TYPE_WARNING, WSI_WarningPhaseThresholdError},
    {107, 7, 4, 1, STATUS_TYPE_WARNING, ViscosityTooHigh},
    {108, 0, 5, 1, STATUS_TYPE_WARNING, ViscosityTooLow},
    {109, 1, 5, 1, STATUS_TYPE_WARNING, WSI_WarningPressureTooHigh},
    {110, 2, 5, 1, STATUS_TYPE_WARNING, WSI_WarningPressureTooLow},
    {111, 3, 5, 1, STATUS_TYPE_WARNING, NoInkCartridge},
    {112, 4, 5, 1, STATUS_TYPE_WARNING, WrongInkType},
    {113, 5, 5, 1, STATUS_TYPE_WARNING, InkExpired},
    {114, 6, 5, 1, STATUS_TYPE_WARNING, InkLow},
    {115, 7, 5, 1, STATUS_TYPE_WARNING, OutOfInk},
    {116, 0, 6, 1, STATUS_TYPE_WARNING, WSI_WarningInkCartridgeInsertionsExceeded},
    {117, 1, 6, 1, STATUS_TYPE_WARNING, NoSolventCartridge},
    {118, 2, 6, 1, STATUS_TYPE_WARNING, WrongSolventType},
    {119, 3, 6, 1, STATUS_TYPE_WARNING, SolventExpired},
    {120, 4, 6, 1, STATUS_TYPE_WARNING, SolventLow},
    {121, 5, 6, 1, STATUS_TYPE_WARNING, OutOfSolvent},
    {122, 6, 6, 1, STATUS_TYPE_WARNING, WSI_WarningMakeupCartridgeInsertionsExceeded},
    {123, 7, 6, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreLevelHigh},
    {124, 0, 7, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreLevelLow},
    {125, 1, 7, 1, STATUS_TYPE_WARNING, WSI_WarningPumpFault},
    {126, 2, 7, 1, STATUS_TYPE_WARNING, WSI_WarningInkSystemServiceSoon05PercentLeft},
    {127, 3, 7, 1, STATUS_TYPE_WARNING, WSI_WarningPumpRPMNearMaximum},
    {128, 4, 7, 1, STATUS_TYPE_WARNING, WSI_WarningCompartmentHot},
    {129, 5, 7, 1, STATUS_TYPE_WARNING, WSI_WarningProductDetectorTooCloseToPrinthead},
    {130, 6, 7, 1, STATUS_TYPE_WARNING, WSI_WarningGapBetweenPrintsTooShort},
    {131, 1, 8, 1, STATUS_TYPE_WARNING, WSI_WarningNoTimeToMeasureJetVelocity},
    {132, 0, 8, 1, STATUS_TYPE_WARNING, WSI_WarningNoTimeToPhase},
    {133, 7, 7, 1, STATUS_TYPE_WARNING, WSI_WarningPrintOverlap},
    {134, 4, 8, 1, STATUS_TYPE_WARNING, WSI_WarningNoInkParameters},
    {135, 3, 8, 1, STATUS_TYPE_WARNING, WSI_WarningProductQueueTooDeep},
    {136, 2, 8, 1, STATUS_TYPE_WARNING, WSI_WarningOverspeed},
    {137, 5, 8, 1, STATUS_TYPE_WARNING, WSI_WarningPossibleInkCoefUpdate},
    {138, 6, 8, 1, STATUS_TYPE_WARNING, WSI_WarningUSBOverCurrent},
    {139, 7, 8, 1, STATUS_TYPE_WARNING, WSI_WarningSuspectedHeaterFailureOrThermalTrip},
    {140, 0, 9, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreNotFilling},
    {141, 1, 9, 1, STATUS_TYPE_WARNING, WSI_WarningDACOverFlow},
    {142, 2, 9, 1, STATUS_TYPE_WARNING, WSI_WarningDACCommunicationsError},
    {143, 3, 9, 1, STATUS_TYPE_WARNING, WSI_WarningChargeDACNotZeroed},
    {144, 4, 9, 1, STATUS_TYPE_WARNING, WSI_WarningUnableToCompensateForThrowDistance},
    {145, 5, 9, 1, STATUS_TYPE_WARNING, WSI_WarningFirmwareTableNotFound},
    {146, 6, 9, 1, STATUS_TYPE_WARNING, WSI_WarningErrorOpeningLog},
    {147, 7, 9, 1, STATUS_TYPE_WARNING, WSI_WarningCreatingRasterCatalogue},
    {148, 0, 10, 1, STATUS_TYPE_WARNING, WSI_WarningIncorrectRasterOrRasterFamilyName},
    {149, 1, 10, 1, STATUS_TYPE_WARNING, WSI_WarningPossibleGutterPumpFault},
    {150, 2, 10, 1, STATUS_TYPE_WARNING, WSI_WarningChargeError},
    {151, 3, 10, 1, STATUS_TYPE_WARNING, WSI_WarningGutterFault},
    {152, 4, 10, 1, STATUS_TYPE_WARNING, WSI_WarningPrintheadCoverDetectDisabled},
    {153, 5, 10, 1, STATUS_TYPE_WARNING, WSI_WarningChargeOutputNotTrimmable},
    {154, 6, 10, 1, STATUS_TYPE_WARNING, WSI_WarningErrorSensingInkCoreLowerLevelProbe},
    {155, 7, 10, 1, STATUS_TYPE_WARNING, WSI_WarningErrorSensingInkCoreMidLevelProbe},
    {156, 0, 11, 1, STATUS_TYPE_WARNING, WSI_WarningErrorSensingInkCoreHighLevelProbe},
    {157, 1, 11, 1, STATUS_TYPE_WARNING, WSI_WarningErrorSensingGutterProbe},
    {158, 2, 11, 1, STATUS_TYPE_WARNING, WSI_WarningMissedPrintProductDetectorTooCloseToPrinthead},
    {159, 3, 11, 1, STATUS_TYPE_WARNING, WSI_WarningMissedPrintGapBetweenPrintsTooShort},
    {160, 4, 11, 1, STATUS_TYPE_WARNING, WSI_WarningMissedPrintPrintOverlap},
    {161, 5, 11, 1, STATUS_TYPE_WARNING, WSI_WarningTooManyProductsBetweenSensorAndPrinthead},
    {162, 6, 11, 1, STATUS_TYPE_WARNING, WSI_WarningErrorOpeningLogfile},
    {163, 7, 11, 1, STATUS_TYPE_WARNING, WSI_WarningUSBStickNotDetected},
    {164, 0, 12, 1, STATUS_TYPE_WARNING, WSI_WarningErrorWritingToLog},
    {165, 1, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {166, 2, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {167, 3, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {168, 4, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {169, 5, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {170, 6, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {171, 7, 12, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {172, 0, 13, 0, STATUS_TYPE_WARNING, WSI_WarningGreenLampLit},
    {173, 1, 13, 0, STATUS_TYPE_WARNING, WSI_WarningAmberLampLit},
    {174, 2, 13, 0, STATUS_TYPE_WARNING, WSI_WarningRedLampLit},
    {175, 3, 13, 0, STATUS_TYPE_WARNING, WSI_WarningKlaxonEnergised},
    {176, 4, 13, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {177, 5, 13, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {178, 6, 13, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {179, 7, 13, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {180, 0, 14, 1, STATUS_TYPE_INFO, WSI_WarningConfigFilesReady},
    {184, 4, 14, 1, STATUS_TYPE_WARNING, WSI_WarningServiceModeOn},
    {185, 5, 14, 1, STATUS_TYPE_WARNING, WSI_WarningTestPrintMode},
    {186, 6, 14, 1, STATUS_TYPE_WARNING, WSI_WarningDefaultMode},
    {187, 7, 14, 1, STATUS_TYPE_INFO, WSI_WarningPressureStable},
    {188, 0, 15, 1, STATUS_TYPE_INFO, WSI_WarningTemperatureStable},
    {189, 1, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingCleanStart},
    {190, 2, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingCleanStop},
    {191, 3, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingQuickStart},
    {192, 4, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingQuickStop},
    {193, 5, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingSystemFlushPurge},
    {194, 6, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingNozzleFlush},
    {195, 7, 15, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingUmbilicalPurge},
    {196, 0, 16, 1, STATUS_TYPE_WARNING, WSI_WarningFillingInkCore},
    {197, 1, 16, 1, STATUS_TYPE_WARNING, WSI_WarningEmptyingInkCoreFromFull},
    {198, 2, 16, 1, STATUS_TYPE_WARNING, WSI_WarningEmptyingInkCoreFromLow},
    {199, 3, 16, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingValveTest},
    {200, 4, 16, 1, STATUS_TYPE_WARNING, WSI_WarningRunningScratchpadSequence},
    {201, 5, 16, 1, STATUS_TYPE_INFO, WSI_WarningGoodPhasing},
    {202, 6, 16, 1, STATUS_TYPE_INFO, WSI_WarningGoodJetVelocity},
    {203, 7, 16, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreServiceSoon10PercentLeft},
    {204, 0, 17, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreServiceSoon5PercentLeft},
    {205, 1, 17, 1, STATUS_TYPE_WARNING, WSI_WarningInkCoreServiceSoon2PercentLeft},
    {206, 2, 17, 1, STATUS_TYPE_WARNING, WSI_WarningModulationLow},
    {207, 3, 17, 1, STATUS_TYPE_WARNING, WSI_WarningModulationHigh},
    {208, 4, 17, 1, STATUS_TYPE_WARNING, ViscosityTooHigh},
    {209, 5, 17, 1, STATUS_TYPE_WARNING, ViscosityTooLow},
    {210, 6, 17, 1, STATUS_TYPE_WARNING, WSI_WarningNozzleRequiresTuning},
    {211, 7, 17, 1, STATUS_TYPE_WARNING, WSI_WarningInkCartridgeReadyForEmpty},
    {212, 0, 18, 1, STATUS_TYPE_WARNING, WSI_WarningMakeupCartridgeReadyForEmpty},
    {214, 2, 18, 1, STATUS_TYPE_WARNING, WSI_WarningGuardedSectionRunning},
    {215, 3, 18, 1, STATUS_TYPE_WARNING, WSI_WarningAllThreadsSuspended},
    {216, 4, 18, 1, STATUS_TYPE_WARNING, OutOfInk},
    {217, 5, 18, 1, STATUS_TYPE_WARNING, WSI_WarningCannotPrintAsJetIsOff},
    {218, 6, 18, 1, STATUS_TYPE_WARNING, WSI_WarningCannotPrintAsPrintIsDisabled},
    {219, 7, 18, 1, STATUS_TYPE_WARNING, WSI_WarningEHTInhibitedBecauseHeadCoverIsOff},
    {220, 0, 19, 1, STATUS_TYPE_WARNING, WSI_WarningAbortingInkCoreFil},
    {221, 1, 19, 1, STATUS_TYPE_WARNING, WSI_WarningPerformingInkCoreFlush},
    {222, 2, 19, 1, STATUS_TYPE_INFO, WSI_WarningPerformingProductionInkCoreFlush},
    {223, 3, 19, 1, STATUS_TYPE_INFO, WSI_WarningSequenceSAllStopped},
    {224, 4, 19, 1, STATUS_TYPE_WARNING, WSI_WarningNoTimeToPhase2},
    {225, 5, 19, 1, STATUS_TYPE_WARNING, WSI_WarningNoTimeToMeasureJetVelocity2},
    {226, 6, 19, 1, STATUS_TYPE_INFO, WSI_WarningRecoveringMakeup},
    {227, 7, 19, 1, STATUS_TYPE_INFO, WSI_WarningOkToRecoverMakeup},
    {228, 0, 20, 1, STATUS_TYPE_WARNING, WSI_WarningDoubleBufferingActive},
    {229, 1, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {230, 2, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {231, 3, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {232, 4, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {233, 5, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {234, 6, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
    {235, 7, 20, 0, STATUS_TYPE_WARNING, UnknownWarning},
}};

const wchar_t* WsiStatusByteName(DWORD dwByte) {
  // Byte numbers are 1-based, like the table's. A byte of 0 or above 21 gives an empty name
  // instead of indexing outside the array.
  return dwByte >= 1 && dwByte <= STATUS_BYTES ? STATUS_BYTE_NAMES[dwByte - 1] : L"";
}

void CWSICommandSender::Init(CPortCommunicator& communicator, TWsiStatusResult&, DWORD) {
  // The request is sent exactly as stored, so no data from the poll goes into it. The state number
  // is left in m_nExpectedState for the reader.
  communicator.Writer().Init(m_pRequest, WSI_FRAME_EXTRA);
  communicator.Reader().m_nExpectedState = static_cast<int>(m_eState);
  // FRAME_CUSTOM is selected with no start or end bytes.
  communicator.Reader().SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

CWSICommandSenderInkLevel::CWSICommandSenderInkLevel() : CWSICommandSender(EWSI_CS::InkLevel, REQUEST_C2) {}

DWORD CWSICommandSenderInkLevel::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                               TWsiStatusResult&) {
  // The reader walks the reply in order, so every read below, whether its result is kept or not,
  // moves the later fields into place and cannot be dropped.
  TWsiReplyReader reader(strReply);
  // A reply that does not parse, carries other letters or has another direction ends this step
  // with SENDER_FAILED and adds nothing.
  if (reader.State() != TWsiReplyReader::GOOD || reader.Letters() != "C2" || reader.Direction() != WSI_DIRECTION_REPLY)
    return SENDER_FAILED;
  // The ink cartridge's id, serial number, expiry date and emptiness digit among fields that are not
  // used, then the make-up cartridge's; the rest of the reply is not used either.
  reader.Skip(3);
  // The ink id is the first counted text after three skipped fields; the counted text after it is
  // dropped.
  const std::string strInkId = reader.ReadCountedText();
  reader.ReadCountedText();
  // Three more fields and one number are passed over before the ink's serial number.
  reader.Skip(3);
  reader.ReadNumber();
  const std::string strInkSerial = reader.ReadCountedText();
  reader.ReadCountedText();
  // The ink's expiry date follows a dropped text, and the ink's emptiness digit comes after it.
  const std::string strInkDate = reader.ReadCountedText();
  const BYTE byInk = reader.ReadDigit();
  // The solvent's fields come in a different order from the ink's: id, serial number, a dropped
  // text, then the date and the digit.
  const std::string strSolventId = reader.ReadCountedText();
  const std::string strSolventSerial = reader.ReadCountedText();
  reader.ReadCountedText();
  const std::string strSolventDate = reader.ReadCountedText();
  const BYTE bySolvent = reader.ReadDigit();
  // Both cartridges are written only after the whole reply has been read, and AddWsiCartridge
  // turns each digit into a percent level.
  AddWsiCartridge(*context.m_pResult, Ink, strInkId, strInkSerial, strInkDate, byInk);
  AddWsiCartridge(*context.m_pResult, Solvent, strSolventId, strSolventSerial, strSolventDate, bySolvent);
  return SENDER_DONE;
}

CWSICommandSenderConfigData::CWSICommandSenderConfigData()
    : CWSICommandSender(EWSI_CS::ConfigData, REQUEST_C1) {}

DWORD CWSICommandSenderConfigData::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TWsiStatusResult&) {
  // The header is skipped. Taking the minimum keeps substr from throwing when the reply is shorter
  // than the header; such a reply gives an empty text.
  std::wstring strText = WidenReplyText(strReply.substr(std::min(WSI_HEADER_SIZE, strReply.size()), FIRMWARE_MAX));
  // Trailing whitespace is cut. For an empty or all-blank text, find_last_not_of gives npos, npos
  // + 1 wraps to 0, and the whole text is erased.
  strText.erase(strText.find_last_not_of(L" \t\n\r\f\v") + 1);
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(strText));
  return SENDER_DONE;
}

CWSICommandSenderStatus::CWSICommandSenderStatus() : CWSICommandSender(EWSI_CS::Status, REQUEST_S1) {}

DWORD CWSICommandSenderStatus::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TWsiStatusResult&) {
  // Each status value takes two reply bytes, so the data length is halved; for example, 42 data
  // bytes give 21 values.
  const DWORD dwValues = WsiDataLength(reinterpret_cast<const BYTE*>(strReply.data()), strReply.size()) / 2;
  // Values beyond the block's 21 status bytes are not looked at.
  DWORD adwStatus[STATUS_BYTES] = {};
  // Each value is built from a pair of digits, first * 100 + second, starting right after the
  // header. Slots beyond the values received stay 0.
  for (size_t k = 0; k < std::min<size_t>(dwValues, STATUS_BYTES); ++k)
    adwStatus[k] = WsiDigit(WsiByte(strReply, WSI_HEADER_SIZE + 2 * k)) * 100u +
                   WsiDigit(WsiByte(strReply, WSI_HEADER_SIZE + 2 * k + 1));
  for (const TWsiStatusBit& row : g_WsiStatusBitTable) {
    // A row is skipped when its byte was not in the reply, when it is disabled, or when its bit is
    // clear. Byte numbers start at 1, hence the - 1.
    if (row.dwByte > dwValues || !row.bEnabled || !(adwStatus[row.dwByte - 1] & (1u << row.dwBit))) continue;
    // Example: the row with native code 107, bit 7 of byte 4, yields "Warning Byte 1, Bit: 7",
    // because byte 4 is the fourth name.
    const std::wstring strText = std::wstring(WsiStatusByteName(row.dwByte)) + L", Bit: " + std::to_wstring(row.dwBit);
    context.m_pResult->AddStatusEntry(row.eID, row.eType, strText, row.dwNativeCode);
  }
  // Returns SENDER_DONE even when the reply held no values and no entry was added.
  return SENDER_DONE;
}

CWSICommandSenderJobName::CWSICommandSenderJobName() : CWSICommandSender(EWSI_CS::JobName, REQUEST_M1) {}

DWORD CWSICommandSenderJobName::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                              TWsiStatusResult&) {
  // The cells the count announces, as far as the frame holds them.
  const size_t nCells = CELL_SIZE * WsiDigit(WsiByte(strReply, JOB_NAME_COUNT_AT));
  // Counts the bytes from the cells' start to the end of the reply, or 0 when the reply ends
  // before that start.
  const size_t nAvailable = strReply.size() > JOB_NAME_CELLS_AT ? strReply.size() - JOB_NAME_CELLS_AT : 0;
  // The start is clamped to the reply's end, so the pointer never goes past it.
  const BYTE* pCells = reinterpret_cast<const BYTE*>(strReply.data()) + std::min(JOB_NAME_CELLS_AT, strReply.size());
  // Example: a count digit of 3 asks for 15 bytes, but a 20-byte reply holds only 10 after offset
  // 10, so 10 bytes are decoded.
  const std::string strName = DecodeWsiCharCells(pCells, std::min(nCells, nAvailable));
  // The decoded name is stored as the current job, even when it is empty.
  context.m_pResult->AddValue(CurrentJob, TParameterValue(WidenReplyText(strName)));
  return SENDER_DONE;
}

CWSICommandSenderCounts::CWSICommandSenderCounts() : CWSICommandSender(EWSI_CS::Counts, REQUEST_B5) {}

DWORD CWSICommandSenderCounts::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TWsiStatusResult&) {
  TStatusResult& result = *context.m_pResult;
  // Both counters are read at fixed reply offsets and stored without a unit. The product count is
  // written first.
  result.AddValue(TotalProductCount, TParameterValue(int64_t{WsiNumber(strReply, TOTAL_PRODUCT_COUNT_AT)}, UNIT_NONE));
  result.AddValue(TotalPrintCount, TParameterValue(int64_t{WsiNumber(strReply, TOTAL_PRINT_COUNT_AT)}, UNIT_NONE));
  // Returns SENDER_DONE without any check of the reply's letters or length.
  return SENDER_DONE;
}
