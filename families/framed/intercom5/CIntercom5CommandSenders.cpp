/*
 * Turns Intercom5 status replies into entries of the query's status result. CIntercom5Common
 * builds each query from its message type, id and optional printhead byte, and tells the reader
 * which reply kind completes it. Each sender's ParseResponse reads its record through ReadReply
 * and adds values; alert codes are looked up in g_aIntercom5Alerts by binary search. The senders
 * share TIntercom5Context: the printhead-count sender sets the count, the current printhead and
 * the per-printhead volume slots, and the ink-level sender fills those slots. The OEE sender
 * stores the throughput, and the consumption-rate sender combines both into a remaining time, so
 * that time appears only when those ran before it. Per-printhead senders return
 * SENDER_MORE_PRINTHEADS until the last printhead has been asked.
 */
#include "CIntercom5CommandSenders.h"

#include "TextFunctions.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// Must stay sorted by ascending code with no code twice, because AddAlert finds rows with
// std::lower_bound. Several codes share one status id, for example InkLow and NoInkCartridge. The
// last row's code is above any WORD, so no reply code ever matches it.
const TIntercom5Alert g_aIntercom5Alerts[INTERCOM5_ALERT_ROWS] = {
    {15, IC5_ALERT_HVC_HV_TRIPPED},
    {16, IC5_ALERT_VISCOSITY_OUT_OF_RANGE},
    {17, NoViscosityControl},
    {19, NoInkCartridge},
    {20, InkLow},
    {24, IC5_ALERT_GUTTER_DRY_AT_PRIME_PHASE},
    {25, NoSolventCartridge},
    {26, IC5_ALERT_GUNBODY_TEMP_HIGH},
    {27, IC5_ALERT_GUNBODY_TEMP_LOW},
    {41, IC5_ALERT_INK_HIGH},
    {45, IC5_ALERT_WATCHDOG_RESET},
    {46, IC5_ALERT_MAKEUP_HIGH},
    {52, IC5_ALERT_MC_MODN_FALL_BACK},
    {53, SolventLow},
    {68, IC5_ALERT_INK_TEMP_LOW},
    {69, IC5_ALERT_INK_TEMP_HIGH},
    {98, IC5_ALERT_FEATURE_KEY_REMOVED},
    {117, IC5_ALERT_COMPRESSED_AIR_FAIL},
    {120, IC5_ALERT_HARDWARE_KEY_REMOVED},
    {134, IC5_UNEXPECTED_PREVIOUS_SHUTDOWN_ALERT},
    {157, IC5_ALERT_CSR_OUT_OF_SYNC},
    {159, IC5_ALERT_COUNTER_FORMAT_INVALID},
    {166, IC5_ALERT_GUNBODY_OVER_HEATING},
    {167, PrintheadOverheat},
    {175, IC5_ALERT_HARDWARE_KEY_EXPIRED},
    {177, IC5_ALERT_HARDWARE_KEY_DUE_TO_EXPIRE},
    {179, IC5_ALERT_HARDWARE_KEY_USES_LOW},
    {192, IC5_ALERT_INK_CHANGE_FIRST_WARNING},
    {193, IC5_ALERT_INK_CHANGE_FINAL_WARNING},
    {198, IC5_ALERT_UPDATEABLE_FIELD_DATA_EXTRACT_ERROR},
    {200, IC5_ALERT_INK_CALIBRATION_ISSUE},
    {201, IC5_ALERT_MAKEUP_CALIBRATION_ISSUE},
    {205, IC5_ALERT_DEPLETION_STATE},
    {207, InkLow},
    {208, IC5_ALERT_OPAQUE_DEPLETION_STATE},
    {211, IC5_ALERT_NEXT_INSPECTION_ALERT_1},
    {212, IC5_ALERT_NEXT_INSPECTION_ALERT_2},
    {213, IC5_ALERT_NEXT_INSPECTION_ALERT_EXPIRY},
    {229, IC5_ALERT_FAILED_TO_WRITE_TO_NVRAM},
    {230, IC5_ALERT_INK_MANAGEMENT_NOT_OPERATIONAL},
    {231, IC5_ALERT_FAILED_TO_OPEN_DATABASE},
    {232, IC5_ALERT_INK_PERFORMANCE_NOT_MATCH_CONFIG},
    {233, IC5_ALERT_INK_REGION_CUSTOMERID_NOT_MATCH_CONFIG},
    {234, IC5_ALERT_GUTTER_STALL_RECOVERED_OR_TIMEDOUT},
    {235, IC5_ALERT_GUTTER_PUMP_FAILURE},
    {236, IC5_ALERT_GUTTER_BLOCK_CLEARING_WARNING},
    {237, IC5_ALERT_GUTTER_BLOCKED},
    {238, IC5_ALERT_GUTTER_LOW_VACUUM_CLEARING_WARNING},
    {240, IC5_ALERT_FEATURE_KEY_FITTED},
    {241, IC5_ALERT_FEATURE_KEY_INVALID},
    {242, IC5_ALERT_FEATURE_KEY_EXPIRED},
    {243, IC5_ALERT_LABEL_STORE_SYNC_REQUIRED},
    {500, IC5_ALERT_PACKDLLLOADFAILED},
    {501, IC5_ALERT_PACKSMARTCARDLOADERROR},
    {503, IC5_ALERT_PACKMIGRATEFAILURE},
    {505, IC5_ALERT_PACKFEATURESERROR},
    {507, IC5_ALERT_PACK_TRIAL_EXPIRED},
    {508, IC5_SHUTDOWN_FLUSH_FAILURE_ALERT},
    {509, IC5_ALERT_PACK_STATE_CHANGED},
    {510, IC5_ALERT_AMPNOTIFY_TAG_READER_INACTIVE},
    {511, IC5_ALERT_AMPNOTIFY_TAG_READER_ACTIVE},
    {517, IC5_ALERT_ITM_IN_GRACE_PERIOD},
    {519, IC5_ALERT_ITM_NOT_ACTIVATED},
    {520, IC5_ALERT_ITM_INK_TYPE_INCORRECT},
    {521, IC5_ALERT_AMP_ITM_TAG_DEAD},
    {523, IC5_ALERT_ITM_EXPIRED},
    {524, IC5_ALERT_ITM_REMOVED},
    {525, IC5_ALERT_ITM_REMOVED_TIMEOUT_FIRST_WARNING},
    {526, IC5_ALERT_ITM_REMOVED_TIMEOUT_SECOND_WARNING},
    {527, IC5_ALERT_ITM_REMOVED_TIMEOUT},
    {528, NoInkCartridge},
    {530, WrongInkType},
    {531, InkExpired},
    {533, IC5_ALERT_IC_DEAD},
    {534, NoInkCartridge},
    {535, NoInkCartridge},
    {536, NoInkCartridge},
    {537, NoInkCartridge},
    {538, IC5_ALERT_IC_NOTICE_PERIOD_WARNING},
    {539, NoSolventCartridge},
    {541, WrongSolventType},
    {543, IC5_ALERT_MC_DEAD},
    {544, NoSolventCartridge},
    {545, NoSolventCartridge},
    {546, NoSolventCartridge},
    {547, NoSolventCartridge},
    {548, IC5_ALERT_MC_NOTICE_PERIOD_WARNING},
    {549, SolventExpired},
    {550, IC5_ALERT_GUTTER_DEGRADED_CLEARING},
    {551, IC5_ALERT_GUTTER_CANNOT_BE_CLEARED},
    {553, IC5_ALERT_WASH_PRESSURE_NOT_BEEN_REACHED},
    {554, IC5_ALERT_JETTING_PRESSURE_NOT_BEEN_REACHED},
    {555, PrintheadTooCold},
    {557, IC5_ALERT_GUTTER_DRY_MISALIGNED_JET_AT_STARTUP},
    {558, IC5_ALERT_GUTTER_DRY_ON_RUNNING_PHASE},
    {560, IC5_ALERT_GUTTER_PUMP_VACUUM_RECOVERY_TIMED_OUT},
    {561, IC5_ALERT_GUTTER_PUMP_VACUUM_RECOVERED},
    {562, IC5_ALERT_GUTTER_PUMP_VACUUM_NOT_RECOVERING},
    {563, IC5_ALERT_GUTTER_STALL_NOT_RECOVERING},
    {564, IC5_ALERT_GUTTER_LOW_VACUUM_CLEARING_FAULT},
    {566, IC5_ALERT_GUTTER_BLOCKED_IN_RUN},
    {570, IC5_OPAQUE_STARTUP_PRESSURE_WASH_NOT_REACHED},
    {571, IC5_OPAQUE_STARTUP_PRESSURE_WASH_NOT_ACHIEVED},
    {572, IC5_OPAQUE_STARTUP_PRESSURE_FEED_NOT_ACHIEVED},
    {573, NoViscosityControl},
    {574, NoViscosityControl},
    {575, IC5_OPAQUE_PRESSURE_FEED_AND_BLEED_NOT_ACHIEVED},
    {576, IC5_OPAQUE_PRESSURE_FEED_BLEED_NOT_REACHED},
    {577, IC5_OPAQUE_INK_ITEMS_BUSHED},
    {578, IC5_OPAQUE_WAKEY_WAKEY_CYCLE_STARTED},
    {580, IC5_ALERT_UNKNOWN_NOTIFIED_STATE},
    {581, IC5_ALERT_ITM_LIFE_FIRST_WARNING},
    {582, IC5_ALERT_ITM_LIFE_SECOND_WARNING},
    {583, IC5_ALERT_INVALID_TAG_DETECTED},
    {584, IC5_ALERT_FAILED_TO_READ_IM_PARAM},
    {585, IC5_ALERT_MISPLACED_TAG_DETECTED},
    {586, IC5_ALERT_ITM4_MISMATCH},
    {591, IC5_ALERT_FAILED_TO_WRITE_IM_PARAM},
    {592, IC5_ALERT_BLEEDING_DAMPER},
    {593, IC5_ALERT_BLEEDING_DAMPER_FAILED_INK_LOW},
    {594, IC5_ALERT_HWCONFIG_NOT_LOADED},
    {595, IC5_ALERT_HWCONFIG_CHANGE_PRINTHEAD},
    {597, IC5_ALERT_PRINTHEAD_JUMPER_CONFIG},
    {598, IC5_ALERT_HWSK_SMARTCARD_FAILURE},
    {599, IC5_ALERT_HWSK_SMARTCARD_INVALID},
    {600, IC5_ALERT_AMPNOTIFY_LED_STATE_CHANGED},
    {601, IC5_ALERT_AMPNOTIFY_MODULE_FITTED},
    {602, IC5_ALERT_AMPNOTIFY_MODULE_REMOVED},
    {603, IC5_ALERT_AMPNOTIFY_FLUID_LEVEL_LOW},
    {604, IC5_ALERT_AMPNOTIFY_TAG_BLOCK_CHANGED},
    {605, IC5_ALERT_AMPNOTIFY_TAG_BLOCK_READ},
    {606, IC5_ALERT_AMPNOTIFY_TAG_LOG_FILE_CHANGED},
    {607, IC5_ALERT_AMPNOTIFY_INK_CART_NOT_ENGAGED},
    {608, IC5_ALERT_AMPNOTIFY_MAKEUP_CART_NOT_ENGAGED},
    {609, IC5_ALERT_CONSUMABLE_TAG_MISSING},
    {612, IC5_ALERT_INK_ITM_INCOMPATIBLE},
    {613, IC5_WRONG_ITM_TAG_TYPE},
    {614, IC5_WRONG_MAKEUP_TAG_TYPE},
    {615, IC5_ALERT_ITM_LOW_LEVELS_MISMATCH},
    {616, IC5_ALERT_ITM_TAG_DATA_SYNC_EVENT},
    {617, IC5_ALERT_IC_NOT_YET_REQUIRED},
    {618, IC5_ALERT_IC_USED_IN_MULTIPLE_PRINTERS},
    {619, IC5_ALERT_FAILED_SETTING_INK_SYSTEM_TYPE},
    {620, IC5_ALERT_CANNOT_INITIALISE_IC_TAG},
    {621, IC5_ALERT_CANNOT_INITIALISE_MC_TAG},
    {622, IC5_ALERT_CANNOT_INITIALISE_ITM_TAG},
    {990, IC5_ALERT_CANVAS_TOO_SMALL_FOR_MRC},
    {991, IC5_ALERT_INCORRECT_MRC},
    {992, IC5_ALERT_MRC_EMPTY_INVALID_PAYLOAD},
    {993, IC5_ALERT_UNEXPECTED_TRANSFORM_ALERT},
    {994, IC5_ALERT_INVALID_MRC_RATIO},
    {1000, IC5_ALERT_RASTER_UNAVAILABLE},
    {1004, IC5_ALERT_INVALID_BERT_COMMAND_0},
    {1006, IC5_ALERT_INPUT_VALUE_NOT_MAPPED_TO_LABEL_0},
    {1007, IC5_ALERT_LABEL_PRINTHEIGHT_OOR},
    {1010, IC5_ALERT_GPI_QUEUE_EMPTY},
    {1011, IC5_ALERT_GPI_QUEUE_NOT_EMPTY},
    {1012, IC5_ALERT_GPI_QUEUE_OVERFLOW},
    {1014, IC5_ALERT_EDC_HISTORY_QUEUE_DUPLICATE},
    {1015, IC5_ALERT_EDC_QUEUE_OVERFLOW},
    {1016, IC5_ALERT_BEH_SCRIPT_ACCESS_ASSIGN_OUTPUT_PIN},
    {1018, IC5_ALERT_INTERNAL_GEARBOX_FREQ_TOO_HIGH_0},
    {1020, IC5_ALERT_DATA_ROUTE_UNDERRUN},
    {1040, IC5_ALERT_INK_SYSTEM_VENTILATION_STOPPED},
    {1041, IC5_ALERT_ELECTRONIC_VENTILATION_STOPPED},
    {1201, IC5_ALERT_HIGH_VISCOSITY},
    {1303, IC5_ALERT_MC_CE_CONTAMINATED},
    {1352, IC5_ALERT_DD_VERSION_MISMATCH},
    {1360, IC5_ALERT_BC_CONFIG_SCRIPT_ERROR},
    {1362, IC5_ALERT_BAD_HEALTH},
    {1500, IC5_ALERT_GENERIC_GUTTER_SENSING_FAILURE},
    {1600, IC5_ALERT_COMMS_CONTROLLER_UNREACHABLE},
    {5010, OutOfInk},
    {5011, InkLow},
    {5012, OutOfInk},
    {5013, OutOfInk},
    {5014, OutOfInk},
    {5015, IC5_ALERT_SC_INK_LEVEL_NOT_WRITE},
    {5030, PrintOverspeed},
    {5033, IC5_ALERT_CARTRIDGE_NOT_SUPPORTED_WARNING},
    {5034, IC5_ALERT_CARTRIDGE_NOT_AVAILABLE_WARNING},
    {5036, IC5_ALERT_PRINTHEAD_FPGA_STATUS_ERROR},
    {5037, IC5_ALERT_PRINTHEAD_IF_ERROR},
    {5038, IC5_ALERT_PRINTHEAD_COMMUNICATION_ERROR},
    {5040, IC5_ALERT_PRINTIMAGE_NOT_READY},
    {5041, IC5_ALERT_STARTMODE_NOT_MATCH},
    {5043, IC5_ALERT_INCORRECT_ENCODER_SPEED_CONFIG},
    {5044, PrintheadMissing},
    {5046, IC5_ALERT_IMAGE_UPDATE_COUNTER_ERROR},
    {5047, IC5_ALERT_IMAGE_UPDATE_TEXT_ERROR},
    {5048, IC5_ALERT_IMAGE_UPDATE_DATE},
    {5049, IC5_ALERT_IMAGE_UPDATE_BARCODE_ERROR},
    {5051, IC5_ALERT_BUFFERS_NOT_SYNCHRONISED},
    {5062, IC5_ALERT_PULSE_INTERSECTION},
    {5100, IC5_ALERT_NO_D_TOP},
    {5101, IC5_ALERT_MULTIPLE_D_TOP},
    {5102, IC5_ALERT_MULTIPLE_D_TOP_NO_ENCODER},
    {5130, IC5_ALERT_AUTO_SWAP_NOT_READY},
    {5201, IC5_ALERT_CARTRIDGE_NOT_SUPPORTED},
    {5202, IC5_ALERT_CARTRIDGE_NOT_AVAILABLE},
    {5203, IC5_ALERT_CARTRIDGE_NOT_RESTRICTED},
    {5204, IC5_ALERT_CARTRIDGE_NOT_RESTRICTED_WARNING},
    {5205, InkLow},
    {5207, IC5_ALERT_PRINT_HEAD_POWER_ERROR},
    {5208, IC5_ALERT_PRINT_HEAD_NOT_SUPPORTED},
    {5209, IC5_ALERT_PRINT_HEAD_FPGA_NOT_SUPPORTED},
    {5210, IC5_ALERT_ENCODER_MODE_NOT_MATCH},
    {5211, IC5_ALERT_INCORRECT_PRINT_TRIGGER_CONFIG},
    {5212, IC5_ALERT_WRONG_ENCODER_SPEED_CONFIG},
    {5213, IC5_ALERT_WRONG_PRINT_TRIGGER_CONFIG},
    {5214, IC5_ALERT_WRONG_PRINT_SPEED_SETTINGS},
    {5215, IC5_ALERT_PRINT_SPEED_SETTINGS_ERROR},
    {5216, IC5_ALERT_INVALID_PRINT_SETTINGS},
    {5217, IC5_ALERT_CHARCODE_NOT_FOUND},
    {5218, IC5_ALERT_NOZZLE_STATUS_ERROR},
    {5219, IC5_ALERT_PD_ACTIVE_TOO_LONG},
    {5303, IC5_ALERT_INK_BOTTLE_NOT_CONNECTED},
    {5305, OutOfInk},
    {5308, IC5_ALERT_PRINTHEAD_1_EMPTY},
    {5311, MemoryLow},
    {5500, OutOfInk},
    {5501, IC5_ALERT_CARTRIDGE_LIFE_NEAR_END},
    {5502, InkExpired},
    {5503, IC5_ALERT_SC_CARTRIDGE_LIFE_END},
    {5504, InkLow},
    {5505, IC5_ALERT_NEED_SUPPLY_WARNING},
    {5506, IC5_ALERT_NEED_SUPPLY_ERROR},
    {5507, IC5_ALERT_NEED_TO_ORDER_NEW_CARTRIDGE},
    {5508, IC5_ALERT_HEAD_CONNECTION_WRONG},
    {5509, IC5_ALERT_PRINT_CARTRIDGE_BROKEN},
    {5510, IC5_ALERT_CARTRIDGE_BULK_NOT_SUPPORTED},
    {5511, IC5_ALERT_CARTRIDGE_BULK_NOT_SUPPORTED_WARNING},
    {5512, IC5_ALERT_CARTRIDGE_SINGLE_USE_NOT_SUPPORTED},
    {5513, IC5_ALERT_BULK_TANK_OVERUSED_WARNING},
    {5514, IC5_ALERT_BULK_TANK_OVERUSED_ERROR},
    {5515, IC5_ALERT_BULK_TANK_OVERUSED_ERROR_STOP},
    {5516, IC5_ALERT_CARTRIDGE_NOT_SUPPORTED2},
    {5517, IC5_ALERT_CARTRIDGE_NOT_SUPPORTED2_WARNING},
    {5518, IC5_ALERT_CARTRIDGE_EXPIRED},
    {5519, IC5_ALERT_CARTRIDGE_DATE_INVALID},
    {5520, IC5_ALERT_CARTRIDGE_DATE_INVALID_WARNING},
    {6000, Online},
    {6021, IC5_ALERT_LANGUAGE_FILE_OPEN_ERROR},
    {6055, IC5_ALERT_MSG_FILE_READ_ERROR},
    {6056, IC5_ALERT_MSG_FILE_READ_MEMFULL_ERROR},
    {6060, IC5_ALERT_PRINTHEAD_NUM_NOT_MATCH_GROUP},
    {6061, IC5_ALERT_WRONG_ENCODER_MODE},
    {6062, IC5_ALERT_WRONG_START_MODE},
    {6069, IC5_ALERT_MANDATORY_VTEXT_MISSED},
    {6070, IC5_ALERT_IMPORTING_PRINT_MSG_ERROR},
    {6071, IC5_ALERT_IMPORTING_CONFIG_ERROR},
    {6072, IC5_ALERT_IMPORTING_INKFILE_ERROR},
    {6073, IC5_ALERT_FILE_FOR_MSG_NOT_EXIST},
    {6074, IC5_ALERT_HEADS_NUMBER_LOCKED},
    {6075, IC5_ALERT_GROUPS_NUMBER_LOCKED},
    {6104, IC5_ALERT_FILE_MISSING},
    {6111, IC5_ALERT_MODIFY_MSG_NOT_ENOUGH_MEMORY},
    {6114, IC5_ALERT_FAULTY_GROUP_NUMBER},
    {6115, IC5_ALERT_FAULTY_PRINT_MSG_FIELD},
    {6116, IC5_ALERT_TRUETYPE_FONT_ERROR},
    {6118, IC5_ALERT_FAULTY_PRINTHEAD_NUMBER},
    {6120, IC5_ALERT_BMP_FILE_ERROR},
    {6121, IC5_ALERT_BMP_FILE_FORMAT_ERROR},
    {6123, IC5_ALERT_PRINT_IMAGE_NOT_EXIST},
    {6125, IC5_ALERT_START_POSITION_ERROR},
    {6127, IC5_ALERT_COUNTER_NOT_FOUND},
    {6170, IC5_ALERT_MESSAGE_DATA_TIME_WRONG},
    {6200, IC5_ALERT_TBARCODE_ERROR},
    {6210, IC5_ALERT_NO_COMM_AUTHENTICATION_SERVER},
    {6220, IC5_ALERT_LOGGING_DIRECTORY_ALMOST_FULL},
    {6221, IC5_ALERT_WRITING_LOG_FILE_ERROR},
    {6222, IC5_ALERT_WRITING_LOG_COPY_FILE_ERROR},
    {6251, IC5_ALERT_FONT_STYLE_INVALID},
    {6255, IC5_ALERT_ACTIVATION_EXPIRED_SOON},
    {6256, IC5_ALERT_ACTIVATION_EXPIRED},
    {6257, IC5_ALERT_LAST_ACTIVATION_FAILED},
    {6258, IC5_ALERT_ENTERED_CONFIGRATION_CODE},
    {6259, IC5_ALERT_INCORRECT_COUNTER_VALUE},
    {6260, IC5_ALERT_PRINT_DELAY_TOO_SHORT},
    {6261, IC5_ALERT_EXPAND_TEXT_AREA_VERTICALLY},
    {6262, IC5_ALERT_LANGUAGE_SETTING_CHANGED},
    {6263, IC5_ALERT_WEBSERVER_TIMEOUT_SETTING_CHANGED},
    {6264, IC5_ALERT_FONT_FILE_ADDED},
    {6265, IC5_ALERT_DIFFERENT_COUNTER_SETTINGS},
    {6266, IC5_ALERT_INVALID_COUNTER_SETTINGS},
    {6267, IC5_ALERT_COUNTER_ACCESS_ERROR},
    {6270, IC5_ALERT_SIMPLEEDC_OPEN_FAILED},
    {6271, IC5_ALERT_SIMPLEEDC_TIMEDOUT},
    {6272, IC5_ALERT_SIMPLEEDC_TOO_LONG_DATA},
    {6273, IC5_ALERT_SIMPLEEDC_BUFFER_EMPTY},
    {6274, IC5_ALERT_SIMPLEEDC_SENDING_BUFFER_DATA_FAILED},
    {6275, IC5_ALERT_SIMPLEEDC_UNNOWN},
    {6276, IC5_ALERT_PROMOTIONALCODING_OPEN_FAILED},
    {6277, IC5_ALERT_PROMOTIONALCODING_TOO_LONG_DATA},
    {6278, IC5_ALERT_PROMOTIONALCODING_BUFFER_EMPTY},
    {6279, IC5_ALERT_PROMOTIONALCODING_END_OF_FILE},
    {6280, IC5_ALERT_PROMOTIONALCODING_SENDING_BUFFER_DATA_FAILED},
    {6281, IC5_ALERT_PROMOTIONALCODING_UNNOWN},
    {6400, WrongInkType},
    {6401, IC5_ALERT_HEAD_INK_TUBE_IS_NOT_READY},
    {6402, IC5_ALERT_CARTRIDGE_TYPE_DOES_NOT_MATCH},
    {6403, IC5_ALERT_BULK_TANK_IS_NOT_CONNECTED},
    {6404, IC5_ALERT_BULK_TANK_NOT_SUPPORTED},
    {6405, InkExpired},
    {6406, IC5_ALERT_BULK_TANK_RELEASE_BUTTON_PRESSED},
    {11015, IC5_ALERT_CREATE_TEXT_MEMFULL},
    {11016, IC5_ALERT_CREATE_TEXT_FORMAL_ERROR},
    {11050, IC5_ALERT_FAILED_TO_WRITING_CFR_LOG},
    {11051, IC5_ALERT_SYSTEM_TIME_INVALID},
    {11052, IC5_ALERT_POWER_SUPPLY_24V_ERROR},
    {11053, MemoryFull},
    {11054, IC5_ALERT_FAILED_TO_WRITING_FILE},
    {11200, IC5_ALERT_INITIAL_INK_SUPPLY_HAS_NOT_BEEN_DONE},
    {11201, IC5_ALERT_AIR_LEAK},
    {11202, IC5_ALERT_POWER_SUPPLY_INKSTATION_ERROR},
    {11203, IC5_ALERT_INVALID_REMAIN_SENSOR_VALUE},
    {11204, IC5_ALERT_PUMP_MALFUNCTION},
    {11205, IC5_ALERT_SENSOR_BOX_CONNECTION_ERROR},
    {11206, IC5_ALERT_PRESSURE_SENSOR_ERROR},
    {11207, IC5_ALERT_PCB_TEMPERATURE_ERROR},
    {11208, IC5_ALERT_INK_STATION_E2PDATA_CORRUPT},
    {11209, IC5_ALERT_BULK_TANK_INK_LEAKED},
    {11210, IC5_ALERT_RS232C_COMMUNICATION_ERROR},
    {11211, IC5_ALERT_INK_STATION_E2PDATA_RECOVERY},
    {12000, IC5_ALERT_ERROR_IN_PRINTER},
    {12212, IC5_ALERT_SOLENOID_A_CONNECTION_ERROR},
    {12213, IC5_ALERT_SOLENOID_H1_CONNECTION_ERROR},
    {12214, IC5_ALERT_SOLENOID_H2_CONNECTION_ERROR},
    {12215, IC5_ALERT_SOLENOID_H3_CONNECTION_ERROR},
    {12216, IC5_ALERT_SOLENOID_H4_CONNECTION_ERROR},
    {0xFFFFFFFF, IC5_ALERT_UNDEFINED_RESPONSE},
};

namespace {


// The reply's record; the empty record (numbers 0, texts and lists empty) when the reply is
// shorter than its fixed part or does not parse.
template <class TRecord>
TRecord ReadReply(const std::string& strReply) {
  // A failed parse is replaced by a default record, so callers see either the whole parsed reply
  // or zeros and empty lists, never a mix of both.
  TRecord record;
  size_t nOffset = 0;
  if (!IC5::ParseRecord(record, strReply, nOffset)) record = TRecord();
  return record;
}

// The printer's floats may be anything, NaN and infinities too: a percentage is rounded half away
// from zero into 0 to 100, NaN counting as 0.
int64_t Percent(double dValue) {
  // NaN is tested first because std::clamp passes NaN through and std::llround has no defined
  // result for it. Examples: 42.4 gives 42, 99.5 gives 100, -3 gives 0 and infinity gives 100.
  if (std::isnan(dValue)) return 0;
  return std::llround(std::clamp(dValue, 0.0, 100.0));
}

// Truncates towards zero; values beyond the 64-bit range saturate, NaN gives 0.
int64_t Truncate(double dValue) {
  if (std::isnan(dValue)) return 0;
  // 2^63 is exactly representable as a double while the largest int64_t is not, so these two
  // comparisons catch every value the cast cannot hold; -2^63 itself equals the minimum. Examples:
  // 1e19 gives the maximum and -7.9 gives -7.
  constexpr double LIMIT = 9223372036854775808.0;  // 2^63
  if (dValue >= LIMIT) return std::numeric_limits<int64_t>::max();
  if (dValue <= -LIMIT) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(dValue);
}

// Adds one status entry for a code found in the table and nothing for any other code; a code
// listed twice in a reply is added once per listing.
void AddAlert(TStatusResult& result, WORD wCode) {
  const TIntercom5Alert* pEnd = std::end(g_aIntercom5Alerts);
  // lower_bound returns the first row whose code is not below wCode. For 5011 that is the InkLow
  // row; for 18 it is the row of 19, which the equality test below then rejects.
  const TIntercom5Alert* pRow =
      std::lower_bound(std::begin(g_aIntercom5Alerts), pEnd, DWORD{wCode},
                       [](const TIntercom5Alert& row, DWORD dwCode) { return row.dwCode < dwCode; });
  if (pRow == pEnd || pRow->dwCode != wCode) return;
  // The status type is the id's default type, the text is made from the code by FormatCodeText,
  // and the code itself travels with the entry.
  result.AddStatusEntry(pRow->eID, GetDefaultStatusType(pRow->eID), FormatCodeText(wCode), wCode);
}

}  // namespace

// Printhead n gives Cartridge1 + n - 1 for n up to 4, so printhead 3 gives Cartridge1 + 2. Any
// printhead above 4 shares the id of printhead 4.
EConsumableID PrintheadCartridge(DWORD dwPrinthead) {
  return static_cast<EConsumableID>(std::min<DWORD>(dwPrinthead, 4) + Cartridge1 - 1);
}

// --- Common ---

CIntercom5Common::CIntercom5Common(TIntercom5Context* pContext, DWORD nMessageId, DWORD nReplyKind,
                                   int32_t nPrinthead)
    : m_nPrinthead(nPrinthead),
      m_nRequestLength(static_cast<DWORD>(IC5::HEADER_SIZE + (nPrinthead != NO_PRINTHEAD ? 1 : 0))),
      m_pContext(pContext),
      m_nMessageId(nMessageId),
      m_nReplyKind(nReplyKind) {}

// Zeroes the buffer, copies the message header, and for a fixed-printhead query puts that
// printhead in the byte at m_nHeaderSize. The length set at construction already counts that byte
// only when a printhead was given, so queries without one send the header alone.
void CIntercom5Common::BuildRequest() {
  memset(m_abyRequest, 0, sizeof(m_abyRequest));
  const std::string strHeader = IC5::BuildMessage(m_byMessageType, static_cast<WORD>(m_nMessageId));
  memcpy(m_abyRequest, strHeader.data(), strHeader.size());
  if (m_nPrinthead != NO_PRINTHEAD) m_abyRequest[m_nHeaderSize] = static_cast<BYTE>(m_nPrinthead);
}

// Reuses the base build, then overwrites the printhead byte with the context's current printhead
// and always sends it. This lets one sender query each printhead in turn while NextPrinthead moves
// the shared counter.
void CIntercom5Common::BuildCurrentPrintheadRequest() {
  CIntercom5Common::BuildRequest();
  m_abyRequest[m_nHeaderSize] = m_pContext->m_byCurrentPrinthead;
  m_nRequestLength = static_cast<DWORD>(m_nHeaderSize + 1);
}

// Runs before each send: rebuilds the request and hands it to the writer, then tells the reader
// which reply kind to wait for. FRAME_CUSTOM with no markers leaves the end of the reply to the
// reader's custom check, which uses m_nExpectedState.
void CIntercom5Common::Init(CPortCommunicator& communicator, TIntercom5StatusResult&, DWORD) {
  BuildRequest();
  communicator.Writer().Init(m_abyRequest, m_nRequestLength);
  CPortReader& reader = communicator.Reader();
  reader.m_nExpectedState = static_cast<int>(m_nReplyKind);
  reader.SetResponseMarkers(nullptr, 0, nullptr, 0, FRAME_CUSTOM);
}

// Example with 2 printheads: at current 1 it moves to 2 and returns SENDER_MORE_PRINTHEADS; at
// current 2 it resets to 1 and returns SENDER_DONE. The reset lets the next per-printhead sender
// start again at printhead 1. With a count of 0, the first call already returns SENDER_DONE.
DWORD CIntercom5Common::NextPrinthead() {
  if (m_pContext->m_byCurrentPrinthead < static_cast<signed char>(m_pContext->m_byPrintheadCount)) {
    ++m_pContext->m_byCurrentPrinthead;
    return SENDER_MORE_PRINTHEADS;
  }
  m_pContext->m_byCurrentPrinthead = 1;
  return SENDER_DONE;
}

// The first sender of a poll: it resets the shared context so values from an earlier poll do not
// carry over, and its reply is not read.
DWORD CIntercom5Init::ParseResponse(const std::string&, TStatusQueryContext&, TIntercom5StatusResult&) {
  m_pContext->Reset();
  return SENDER_DONE;
}

// --- Printheads and cartridges ---

DWORD CIntercom5NumberPrintheads::ParseResponse(const std::string& strReply, TStatusQueryContext&,
                                                TIntercom5StatusResult&) {
  // A failed parse gives a count of 0. The walk starts at printhead 1 again, and the volume vector
  // gets count + 1 slots so that it is indexed by printhead number; 3 printheads give 4 slots.
  // Slot 0 is not written by these senders.
  m_pContext->m_byPrintheadCount = ReadReply<IC5::NumberOfPrintheads>(strReply).m_count.GetValue();
  m_pContext->m_byCurrentPrinthead = 1;
  m_pContext->m_vecRemainingVolume.assign(size_t{m_pContext->m_byPrintheadCount} + 1, 0.0);
  return SENDER_DONE;
}

DWORD CIntercom5InkLevel::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                        TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::InkInformation>(strReply);
  // Only a reply whose result equals m_nValidResult adds values, but NextPrinthead is called
  // either way, so a rejected reply still moves the walk on.
  if (record.m_result.GetValue() == m_nValidResult) {
    const BYTE byPrinthead = m_pContext->m_byCurrentPrinthead;
    const EConsumableID eCartridge = PrintheadCartridge(byPrinthead);
    const double dCapacity = record.m_capacity.GetValue();
    const double dRemaining = record.m_remaining.GetValue();
    TStatusResult& result = *context.m_pResult;
    // A level needs a positive capacity to avoid dividing by zero. For example, 180 ml left of 450
    // gives 40 percent, and a remaining volume above capacity is capped at 100 by Percent.
    if (dCapacity > 0)
      result.AddConsumableValue(eCartridge, Level,
                                TParameterValue(Percent(dRemaining * 100 / dCapacity), UNIT_PERCENT));
    // The volume is also kept in the context slot of this printhead, where
    // CIntercom5ConsumptionRateGx later turns it into a remaining time.
    result.AddConsumableValue(eCartridge, RemainingVolume, TParameterValue(dRemaining, UNIT_ML));
    // A printhead the count did not announce has no volume entry.
    if (byPrinthead < m_pContext->m_vecRemainingVolume.size())
      m_pContext->m_vecRemainingVolume[byPrinthead] = dRemaining;
    result.AddConsumableValue(eCartridge, Id, TParameterValue(WidenReplyText(record.m_inkId.GetValue())));
  }
  return NextPrinthead();
}

DWORD CIntercom5ConsumptionRateGx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::PrintCountPer10mls>(strReply);
  const double dPrintsPer10ml = record.m_printsPer10ml.GetValue();
  // A zero or negative count of prints per 10 ml would give no finite rate, so such a reply adds
  // nothing. The printhead walk still advances.
  if (record.m_result.GetValue() == m_nValidResult && dPrintsPer10ml > 0) {
    const BYTE byPrinthead = m_pContext->m_byCurrentPrinthead;
    const EConsumableID eCartridge = PrintheadCartridge(byPrinthead);
    // For example, 2000 prints per 10 ml give 1 / (2000 * 1e-10), that is 5000000 picolitres per
    // print.
    TStatusResult& result = *context.m_pResult;
    // 10 ml are 1e10 picolitres.
    result.AddConsumableValue(eCartridge, ConsumptionRate,
                              TParameterValue(1 / (dPrintsPer10ml * 1e-10), UNIT_PICOLITRES_PER_PRINT));
    // The remaining time needs the OEE sender's throughput and this printhead's volume slot.
    // Prints left are the ml left times prints per 10 ml over 10, divided by prints per minute: 50
    // ml at 2000 prints per 10 ml leave 10000 prints, which at 200 per minute make 50 minutes.
    const int64_t nThroughput = m_pContext->m_nThroughput;
    if (nThroughput > 0 && byPrinthead < m_pContext->m_vecRemainingVolume.size()) {
      const double dPrints = m_pContext->m_vecRemainingVolume[byPrinthead] * dPrintsPer10ml / 10;
      result.AddConsumableValue(eCartridge, RemainingTime,
                                TParameterValue(Truncate(dPrints / static_cast<double>(nThroughput)), UNIT_MINUTES));
    }
  }
  return NextPrinthead();
}

DWORD CIntercom5PrintGroupStatus::ParseResponse(const std::string& strReply, TStatusQueryContext&,
                                                TIntercom5StatusResult&) {
  // Keeps, across printheads, the highest state from 0 to 3 in the shared context; a state above 3
  // sets -1. A later valid state takes over again, because max with -1 returns it: states 1, 5, 2
  // end at 2 whatever the start. States 1, 3, 2 end at 3 when the start is no higher.
  const WORD wState = ReadReply<IC5::PrintGroupStatus>(strReply).m_state.GetValue();
  int32_t& nState = m_pContext->m_nPrintGroupState;
  nState = wState <= 3 ? std::max<int32_t>(nState, wState) : -1;
  return NextPrinthead();
}

DWORD CIntercom5BulkInkInfo::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                           TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::BulkInkInformation>(strReply);
  // A printer without bulk ink reports an empty list: nothing to add.
  if (record.m_vecItems.empty()) return SENDER_DONE;
  // Only the last item of the list is reported; any earlier items are ignored.
  const IC5::BulkInk& ink = record.m_vecItems.back();
  TStatusResult& result = *context.m_pResult;
  result.AddConsumableValue(Ink, Id, TParameterValue(WidenReplyText(ink.m_inkId.GetValue())));
  result.AddConsumableValue(Ink, SerialNumber, TParameterValue(WidenReplyText(ink.m_serialNumber.GetValue())));
  wchar_t szDate[16];
  // The expiry is written as year-month-day, with month and day zero-padded to two digits and the
  // year as it comes.
  swprintf(szDate, std::size(szDate), L"%u-%02u-%02u", unsigned{ink.m_expiryYear.GetValue()},
           unsigned{ink.m_expiryMonth.GetValue()}, unsigned{ink.m_expiryDay.GetValue()});
  result.AddConsumableValue(Ink, ExpiryDate, TParameterValue(TDateText{szDate}));
  const uint64_t nCapacity = ink.m_capacity.GetValue();
  const uint64_t nRemaining = ink.m_remaining.GetValue();
  // A zero capacity leaves out the level but still reports the volume. Integer division truncates:
  // 333 ml of 1000 gives 33 percent, and a remaining volume above capacity is capped at 100.
  if (nCapacity != 0) {
    // In 64 bits: a remaining volume above 42949672 ml would overflow 32 bits times 100.
    const int64_t nLevel = static_cast<int64_t>(std::min<uint64_t>(nRemaining * 100 / nCapacity, 100));
    result.AddConsumableValue(Ink, Level, TParameterValue(nLevel, UNIT_PERCENT));
  }
  result.AddConsumableValue(Ink, RemainingVolume, TParameterValue(static_cast<int64_t>(nRemaining), UNIT_ML));
  return SENDER_DONE;
}

// --- Alerts ---

DWORD CIntercom5ActiveGroupAlerts::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                 TIntercom5StatusResult&) {
  // AddAlert is called once per listed group code; codes absent from the table add nothing. A
  // failed parse gives an empty list and so adds no alert.
  const auto record = ReadReply<IC5::ActiveAlertGroupVector>(strReply);
  for (const IC5::ActiveAlertGroup& group : record.m_vecItems) AddAlert(*context.m_pResult, group.m_code.GetValue());
  return SENDER_DONE;
}

DWORD CIntercom5ActiveAlerts::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                            TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::ActiveAlertVector>(strReply);
  // Handles the same way as the group list. This sender's reply comes from the active-alert id,
  // the one the reader falls back to when no group reply is present.
  for (const IC5::ActiveAlert& alert : record.m_vecItems) AddAlert(*context.m_pResult, alert.m_code.GetValue());
  return SENDER_DONE;
}

// --- Device ---

CIntercom5Firmware::CIntercom5Firmware(TIntercom5Context* pContext, DWORD nMessageId, DWORD nReplyKind,
                                       int32_t nPrinthead, const wchar_t* pszXPath)
    : CIntercom5Common(pContext, nMessageId, nReplyKind, nPrinthead), m_strXPath(pszXPath) {}

DWORD CIntercom5Firmware::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                        TIntercom5StatusResult&) {
  // A reply that does not parse gives empty XML, which load_buffer rejects because it has no
  // document element, so no version is added.
  const std::string strXml = ReadReply<IC5::Firmware>(strReply).m_xml.GetValue();
  pugi::xml_document document;
  if (!document.load_buffer(strXml.data(), strXml.size())) return SENDER_DONE;
  // select_node returns only the first node the XPath matches, in document order. Its text is the
  // version.
  const pugi::xpath_node selected = document.select_node(m_strXPath.c_str());
  if (!selected) return SENDER_DONE;
  // An attribute selected has no text child: the version is then empty.
  context.m_pResult->AddValue(FirmwareVersion, TParameterValue(std::wstring(selected.node().text().get())));
  return SENDER_DONE;
}

DWORD CIntercom5LabelInfo::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                         TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::LabelMonitor>(strReply);
  // A failed parse still adds a current job, with an empty name.
  context.m_pResult->AddValue(CurrentJob, TParameterValue(WidenReplyText(record.m_currentLabel.GetValue())));
  return SENDER_DONE;
}

DWORD CIntercom5LabelInfoAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                           TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::LabelMonitorAx>(strReply);
  // Same as CIntercom5LabelInfo but reads the label-monitor record of the id used for the ink-jet
  // printers.
  context.m_pResult->AddValue(CurrentJob, TParameterValue(WidenReplyText(record.m_currentLabel.GetValue())));
  return SENDER_DONE;
}

DWORD CIntercom5OeeStats::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                        TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::OeeStats>(strReply);
  // Counters 1, 2 and 3 are read as throughput, full-rate throughput and total count; counter 0 is
  // not used here.
  const int64_t nThroughput = record.m_aCounters[1].GetValue();
  const int64_t nFullThroughput = record.m_aCounters[2].GetValue();
  const int64_t nTotal = record.m_aCounters[3].GetValue();
  TStatusResult& result = *context.m_pResult;
  result.AddValue(TotalPrintCount, TParameterValue(nTotal, UNIT_NONE));
  result.AddValue(PrintThroughput, TParameterValue(nThroughput, UNIT_PPM));
  // Stored even when 0, which keeps CIntercom5ConsumptionRateGx from reporting a remaining time.
  m_pContext->m_nThroughput = nThroughput;
  // Efficiency is throughput over full-rate throughput in integer percent: 150 of 200 prints per
  // minute give 75. A zero full rate leaves efficiency out.
  if (nFullThroughput != 0)
    result.AddValue(PrintEfficiency, TParameterValue(nThroughput * 100 / nFullThroughput, UNIT_PERCENT));
  return SENDER_DONE;
}

DWORD CIntercom5PrintCount::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                          TIntercom5StatusResult&) {
  const auto record = ReadReply<IC5::PrintCount>(strReply);
  // A printer with no counters reports an empty list: nothing to add.
  if (record.m_vecItems.empty()) return SENDER_DONE;
  // The largest counter in the list is taken as the total print count; among equal largest values,
  // max_element keeps the first.
  const auto largest = std::max_element(
      record.m_vecItems.begin(), record.m_vecItems.end(),
      [](const IC5::PrintCountDetail& a, const IC5::PrintCountDetail& b) {
        return a.m_printCount.GetValue() < b.m_printCount.GetValue();
      });
  context.m_pResult->AddValue(TotalPrintCount,
                              TParameterValue(static_cast<int64_t>(largest->m_printCount.GetValue()), UNIT_NONE));
  return SENDER_DONE;
}

// --- Ink and make-up of the ink-jet printers ---

DWORD CIntercom5InkLevelAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                          TIntercom5StatusResult&) {
  // Values above 100 are reported as 100, and a failed parse reports 0.
  const int64_t nLevel = std::min<int64_t>(ReadReply<IC5::RemainingInk>(strReply).m_level.GetValue(), 100);
  context.m_pResult->AddConsumableValue(Ink, Level, TParameterValue(nLevel, UNIT_PERCENT));
  return SENDER_DONE;
}

DWORD CIntercom5MakeupLevelAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                             TIntercom5StatusResult&) {
  // Same rule as the ink level: capped at 100, and 0 after a failed parse.
  const int64_t nLevel = std::min<int64_t>(ReadReply<IC5::RemainingMakeup>(strReply).m_level.GetValue(), 100);
  context.m_pResult->AddConsumableValue(Solvent, Level, TParameterValue(nLevel, UNIT_PERCENT));
  return SENDER_DONE;
}

DWORD CIntercom5InkNameAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                         TIntercom5StatusResult&) {
  // A failed parse adds an ink id that is empty.
  const std::string strName = ReadReply<IC5::InkName>(strReply).m_name.GetValue();
  context.m_pResult->AddConsumableValue(Ink, Id, TParameterValue(WidenReplyText(strName)));
  return SENDER_DONE;
}

DWORD CIntercom5MakeupNameAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                            TIntercom5StatusResult&) {
  // A failed parse adds a make-up id that is empty.
  const std::string strName = ReadReply<IC5::MakeupName>(strReply).m_name.GetValue();
  context.m_pResult->AddConsumableValue(Solvent, Id, TParameterValue(WidenReplyText(strName)));
  return SENDER_DONE;
}

DWORD CIntercom5RemainingInkTimeAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                  TIntercom5StatusResult&) {
  // The hours are passed on unchanged; a failed parse reports 0 hours.
  const int64_t nHours = ReadReply<IC5::RemainingInkTime>(strReply).m_hours.GetValue();
  context.m_pResult->AddConsumableValue(Ink, RemainingTime, TParameterValue(nHours, UNIT_HOURS));
  return SENDER_DONE;
}

DWORD CIntercom5RemainingMakeupTimeAx::ParseResponse(const std::string& strReply, TStatusQueryContext& context,
                                                     TIntercom5StatusResult&) {
  // The hours are passed on unchanged; a failed parse reports 0 hours.
  const int64_t nHours = ReadReply<IC5::RemainingMakeupTime>(strReply).m_hours.GetValue();
  context.m_pResult->AddConsumableValue(Solvent, RemainingTime, TParameterValue(nHours, UNIT_HOURS));
  return SENDER_DONE;
}
