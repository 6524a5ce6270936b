// The language table's rows. A new family includes its handler class's header here and names the
// class in the rows of its language ids; nothing else outside its folder creates it.

#include "FamilyLanguages.h"

#include "PortContext.h"
#include "StatusEnums.h"
#include "TVornPrinterHandlerClass.h"
#include "direct/brother/TBrotherPrinterHandlerClass.h"
#include "direct/clarity/TVJ_ClarityPrinterHandlerClass.h"
#include "direct/cab/TCabPrinterHandlerClass.h"
#include "direct/cot/TCOTPrinterHandlerClass.h"
#include "direct/datamax/TDatamaxPrinterHandlerClass.h"
#include "direct/dodo/TDodoPrinterHandlerClass.h"
#include "direct/domino/TDominoPrinterHandlerClass.h"
#include "direct/easyplug/TEasyPlugPrinterHandlerClass.h"
#include "direct/dominoa/TDominoAPrinterHandlerClass.h"
#include "direct/hitachi/THitachiPrinterHandlerClass.h"
#include "direct/imaje/TImajePrinterHandlerClass.h"
#include "direct/intermec/TIntermecPrinterHandlerClass.h"
#include "direct/keyence/TKeyencePrinterHandlerClass.h"
#include "direct/kiaro/TKiaroPrinterHandlerClass.h"
#include "direct/leonardo/TLeonardoPrinterHandlerClass.h"
#include "direct/macsa/TMacsaPrinterHandlerClass.h"
#include "direct/mectec/TMectecPrinterHandlerClass.h"
#include "direct/mpcl/TMPCLPrinterHandlerClass.h"
#include "direct/pago/TPagoPrinterHandlerClass.h"
#include "direct/reiner/TReinerPrinterHandlerClass.h"
#include "direct/toshibatec/TToshibaTECPrinterHandlerClass.h"
#include "direct/kortho/TKorthoPrinterHandlerClass.h"
#include "direct/leibinger/TLeibPrinterHandlerClass.h"
#include "direct/tiflex/TTiflexPrinterHandlerClass.h"
#include "direct/tsc/TTSCPrinterHandlerClass.h"
#include "direct/ultimate/TUltimatePrinterHandlerClass.h"
#include "direct/valentin/TValentinPrinterHandlerClass.h"
#include "direct/weberbluhm/TWeberBluhmPrinterHandlerClass.h"
#include "framed/anser/TAnserPrinterHandlerClass.h"
#include "framed/ecbp/TECBPPrinterHandlerClass.h"
#include "framed/epson/TEpsonPrinterHandlerClass.h"
#include "framed/intercom5/TIntercom5PrinterHandlerClass.h"
#include "framed/linx/TLinxPrinterHandlerClass.h"
#include "framed/sato/TSatoPrinterHandlerClass.h"
#include "framed/slcs/TSLCSPrinterHandlerClass.h"
#include "framed/sppl/TSPPLPrinterHandlerClass.h"
#include "framed/vjwsi/TVJ_WsiPrinterHandlerClass.h"
#include "framed/zebra/TZebraPrinterHandlerClass.h"
#include "xml/dcp/TDCPPrinterHandlerClass.h"
#include "xml/diagraph/TDiagraphOPCUAPrinterHandlerClass.h"
#include "xml/koenigbauer/TKoenigBauerHandlerClass.h"
#include "xml/mperia/TMperiaPrinterHandlerClass.h"
#include "xml/reajet/TReaJetPrinterHandlerClass.h"
#include "xml/xmlstatus/TXMLPrinterHandlerClass.h"

#include <iterator>

namespace {

// Every family's handler is built with the port's state word, the seam and the port's record.
template <class THandler>
TPortHandlerClassCommon* Handler(TPortContext* pContext, CSystem* pSystem) {
  // Each row stores a pointer to one instantiation of this template. The handler receives the
  // address of the context's m_dwPortState, so it writes the port's state word in place rather
  // than a copy. pContext is dereferenced and must not be null. The object is created with new and
  // handed back as a bare pointer.
  return new THandler(&pContext->m_dwPortState, pSystem, pContext);
}

// A handler whose constructor takes further arguments, the same for every port.
template <class THandler, DWORD... dwArguments>
TPortHandlerClassCommon* HandlerWith(TPortContext* pContext, CSystem* pSystem) {
  // The extra arguments are template constants, so every port of one row builds its handler with
  // the same values. DOMA, DOMAX and DOMDUO share TDominoAPrinterHandlerClass and differ only in
  // these values: 0, 0; 1, 0; and 1, 1.
  return new THandler(&pContext->m_dwPortState, pSystem, pContext, dwArguments...);
}

// One row per id, in id order: id, name, printer type, handler class (none: the generic handler,
// which passes the job on and never asks the printer), traits.
constexpr TLanguage g_aLanguages[] = {
    {BIDIR_TYPE_NONE, "NONE", PRINTER_TYPE_UNKNOWN},
    {BIDIR_TYPE_SATCT, "SATCT", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_SATENH, "SATENH", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_ESIM, "ESIM", PRINTER_TYPE_UNKNOWN, Handler<TIntermecPrinterHandlerClass>},
    {BIDIR_TYPE_DP, "DP", PRINTER_TYPE_UNKNOWN, Handler<TIntermecPrinterHandlerClass>},
    {BIDIR_TYPE_DPOLD, "DPOLD", PRINTER_TYPE_UNKNOWN, Handler<TIntermecPrinterHandlerClass>},
    {BIDIR_TYPE_IPL, "IPL", PRINTER_TYPE_UNKNOWN, Handler<TIntermecPrinterHandlerClass>},
    {BIDIR_TYPE_SATMB, "SATMB", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_IMJ, "IMJ", PRINTER_TYPE_UNKNOWN, Handler<TImajePrinterHandlerClass>},
    {BIDIR_TYPE_IMJ2X, "IMJ2x", PRINTER_TYPE_UNKNOWN, Handler<TImajePrinterHandlerClass>},
    {BIDIR_TYPE_CAB, "CAB", PRINTER_TYPE_UNKNOWN, Handler<TCabPrinterHandlerClass>},
    {BIDIR_TYPE_CABAPL, "CABAPL", PRINTER_TYPE_UNKNOWN, Handler<TCabPrinterHandlerClass>},
    // Status4 or Status5, detected and remembered.
    {BIDIR_TYPE_SAUTO, "SAUTO", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_ZPL, "ZPL", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_DMX, "DMX", PRINTER_TYPE_UNKNOWN, Handler<TDatamaxPrinterHandlerClass>},
    {BIDIR_TYPE_EPL, "EPL", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_SATMBI, "SATMBI", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_DOM, "DOM", PRINTER_TYPE_UNKNOWN, Handler<TDominoPrinterHandlerClass>},
    {BIDIR_TYPE_EPLUG, "EPLUG", PRINTER_TYPE_UNKNOWN, Handler<TEasyPlugPrinterHandlerClass>},
    {BIDIR_TYPE_DMX2, "DMX2", PRINTER_TYPE_UNKNOWN, Handler<TDatamaxPrinterHandlerClass>},
    {BIDIR_TYPE_MECTEC, "MECTEC", PRINTER_TYPE_UNKNOWN, Handler<TMectecPrinterHandlerClass>},
    {BIDIR_TYPE_DCP, "DCP", PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT, Handler<TDCPPrinterHandlerClass>},
    {BIDIR_TYPE_ZPLKSK, "ZPLKSK", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_SATMI2, "SATMI2", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_SATCG4, "SATCG4", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSatoPrinterHandlerClass>,
     LANGUAGE_DRAINS_INPUT_AT_JOB_END},
    {BIDIR_TYPE_CPCL, "CPCL", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_LEIBINGER, "LEIBINGER", PRINTER_TYPE_UNKNOWN, Handler<TLeibPrinterHandlerClass>},
    {BIDIR_TYPE_KORTHO, "KORTHO", PRINTER_TYPE_UNKNOWN, Handler<TKorthoPrinterHandlerClass>},
    {BIDIR_TYPE_PAGO, "PAGO", PRINTER_TYPE_UNKNOWN, Handler<TPagoPrinterHandlerClass>},
    {BIDIR_TYPE_KIARO, "KIARO", PRINTER_TYPE_UNKNOWN, Handler<TKiaroPrinterHandlerClass>},
    {BIDIR_TYPE_SWIFTCL, "SWIFTCL", PRINTER_TYPE_UNKNOWN, Handler<TKiaroPrinterHandlerClass>},
    // Known by its id only: "QVMGetStatusHITACHI" and a HITACHI tag give NONE.
    {BIDIR_TYPE_HITACHI, "HITACHI", PRINTER_TYPE_UNKNOWN, Handler<THitachiPrinterHandlerClass>,
     LANGUAGE_NOT_FOUND_BY_NAME},
    {BIDIR_TYPE_EPSON, "EPSON", PRINTER_TYPE_COLOR_INK_JET_LABEL, Handler<TEpsonPrinterHandlerClass>},
    {BIDIR_TYPE_COTXPP1, "COTXPP1", PRINTER_TYPE_UNKNOWN, Handler<TCOTPrinterHandlerClass>},
    {BIDIR_TYPE_COTXPP2, "COTXPP2", PRINTER_TYPE_UNKNOWN, Handler<TCOTPrinterHandlerClass>},
    {BIDIR_TYPE_MACSA, "MACSA", PRINTER_TYPE_UNKNOWN, Handler<TMacsaPrinterHandlerClass>},
    {BIDIR_TYPE_REINER, "REINER", PRINTER_TYPE_UNKNOWN, Handler<TReinerPrinterHandlerClass>},
    {BIDIR_TYPE_REMOVED, "REMOVED", PRINTER_TYPE_UNKNOWN},
    {BIDIR_TYPE_KIARO2L, "KIARO2L", PRINTER_TYPE_UNKNOWN, Handler<TKiaroPrinterHandlerClass>},
    {BIDIR_TYPE_VIDEO, "VIDEO", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TVJ_WsiPrinterHandlerClass>},
    {BIDIR_TYPE_SWIFT2, "SWIFT2", PRINTER_TYPE_UNKNOWN, Handler<TKiaroPrinterHandlerClass>},
    {BIDIR_TYPE_VJCLR, "VJCLR", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_DOMA, "DOMA", PRINTER_TYPE_UNKNOWN, HandlerWith<TDominoAPrinterHandlerClass, 0, 0>},
    {BIDIR_TYPE_LEO, "LEO", PRINTER_TYPE_UNKNOWN, Handler<TLeonardoPrinterHandlerClass>},
    {BIDIR_TYPE_HITMOD, "HITMOD", PRINTER_TYPE_UNKNOWN, Handler<THitachiPrinterHandlerClass>},
    {BIDIR_TYPE_TSC, "TSC", PRINTER_TYPE_UNKNOWN, Handler<TTSCPrinterHandlerClass>},
    {BIDIR_TYPE_ZPLHQES, "ZPLHQES", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    // Battery-powered printers.
    {BIDIR_TYPE_ZPLMOB, "ZPLMOB", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_GZPL, "GZPL", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_WBLUHM, "WBLUHM", PRINTER_TYPE_UNKNOWN, Handler<TWeberBluhmPrinterHandlerClass>},
    {BIDIR_TYPE_LINX, "LINX", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TLinxPrinterHandlerClass>},
    {BIDIR_TYPE_LINXNEW, "LINXNEW", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TLinxPrinterHandlerClass>},
    {BIDIR_TYPE_CVAL, "CVAL", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TValentinPrinterHandlerClass>},
    {BIDIR_TYPE_VJTTO, "VJTTO", PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_VJCIJ, "VJCIJ", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_MPERIA, "MPERIA", PRINTER_TYPE_UNKNOWN, Handler<TMperiaPrinterHandlerClass>},
    {BIDIR_TYPE_GENERI, "GENERI", PRINTER_TYPE_UNKNOWN},
    {BIDIR_TYPE_CABSQX, "CABSQX", PRINTER_TYPE_UNKNOWN, Handler<TCabPrinterHandlerClass>},
    {BIDIR_TYPE_OPENDATE, "OPENDATE", PRINTER_TYPE_UNKNOWN, Handler<TOpenDatePrinterHandlerClass>},
    {BIDIR_TYPE_TIFLEX, "TIFLEX", PRINTER_TYPE_UNKNOWN, Handler<TTiflexPrinterHandlerClass>},
    {BIDIR_TYPE_VJLBL, "VJLBL", PRINTER_TYPE_LABEL_APPLICATOR, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_VJLASER, "VJLASER", PRINTER_TYPE_LASER_MARKER, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_DODO, "DODO", PRINTER_TYPE_UNKNOWN, Handler<TDodoPrinterHandlerClass>},
    {BIDIR_TYPE_BIXOLON, "BIXOLON", PRINTER_TYPE_UNKNOWN},
    {BIDIR_TYPE_MPCL, "MPCL", PRINTER_TYPE_UNKNOWN, Handler<TMPCLPrinterHandlerClass>},
    {BIDIR_TYPE_KB, "KB", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TKoenigBauerHandlerClass>},
    {BIDIR_TYPE_DOMAX, "DOMAX", PRINTER_TYPE_UNKNOWN, HandlerWith<TDominoAPrinterHandlerClass, 1, 0>},
    {BIDIR_TYPE_TTEC, "TTEC", PRINTER_TYPE_UNKNOWN, Handler<TToshibaTECPrinterHandlerClass>},
    {BIDIR_TYPE_DOMDUO, "DOMDUO", PRINTER_TYPE_UNKNOWN, HandlerWith<TDominoAPrinterHandlerClass, 1, 1>},
    {BIDIR_TYPE_BROTHER, "BROTHER", PRINTER_TYPE_UNKNOWN, Handler<TBrotherPrinterHandlerClass>},
    // Thermal printers with up to four printheads.
    {BIDIR_TYPE_IC5, "IC5", PRINTER_TYPE_THERMAL_INK_JET, Handler<TIntercom5PrinterHandlerClass>},
    {BIDIR_TYPE_KEYENCE, "KEYENCE", PRINTER_TYPE_UNKNOWN, Handler<TKeyencePrinterHandlerClass>},
    {BIDIR_TYPE_BSPL, "BSPL", PRINTER_TYPE_UNKNOWN, Handler<TTSCPrinterHandlerClass>},
    {BIDIR_TYPE_VJCLRC, "VJCLRC", PRINTER_TYPE_THERMAL_INK_JET, Handler<TVJ_ClarityPrinterHandlerClass>},
    {BIDIR_TYPE_ULTIMAT, "ULTIMAT", PRINTER_TYPE_LASER_MARKER, Handler<TUltimatePrinterHandlerClass>},
    {BIDIR_TYPE_IC5CIJ, "IC5CIJ", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TIntercom5PrinterHandlerClass>},
    // Printers with a bulk ink supply.
    {BIDIR_TYPE_IC5CX, "IC5CX", PRINTER_TYPE_DROP_ON_DEMAND, Handler<TIntercom5PrinterHandlerClass>},
    {BIDIR_TYPE_VJSIM, "VJSIM", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TVJ_ClarityPrinterHandlerClass>},
    // Printers with a media cartridge.
    {BIDIR_TYPE_ZPLCART, "ZplCart", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TZebraPrinterHandlerClass>},
    {BIDIR_TYPE_DELETED_1, "DELETED_1", PRINTER_TYPE_UNKNOWN},
    // Printers without the cartridge id query.
    {BIDIR_TYPE_EPSONTM, "EPSONTM", PRINTER_TYPE_COLOR_INK_JET_LABEL, Handler<TEpsonPrinterHandlerClass>},
    {BIDIR_TYPE_DELETED_2, "DELETED_2", PRINTER_TYPE_UNKNOWN},
    {BIDIR_TYPE_REA_HR, "REA_HR", PRINTER_TYPE_THERMAL_INK_JET, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_REA_DOD, "REA_DOD", PRINTER_TYPE_DROP_ON_DEMAND, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_REA_LAS, "REA_Las", PRINTER_TYPE_LASER_MARKER, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_REA_GK, "REA_GK", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_REA_ST, "REA_ST", PRINTER_TYPE_DROP_ON_DEMAND, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_REA_SC, "REA_SC", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TReaJetPrinterHandlerClass>},
    {BIDIR_TYPE_MPERIAL, "MPERIAL", PRINTER_TYPE_THERMAL_INK_JET, Handler<TMperiaPrinterHandlerClass>},
    {BIDIR_TYPE_MPERIAT, "MPERIAT", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TMperiaPrinterHandlerClass>},
    {BIDIR_TYPE_MPERIAV, "MPERIAV", PRINTER_TYPE_DROP_ON_DEMAND, Handler<TMperiaPrinterHandlerClass>},
    {BIDIR_TYPE_DCPL, "DCPL", PRINTER_TYPE_LASER_MARKER, Handler<TDCPPrinterHandlerClass>},
    {BIDIR_TYPE_DCPLCIJ, "DCPLCIJ", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TDCPPrinterHandlerClass>},
    {BIDIR_TYPE_SPPL, "SPPL", PRINTER_TYPE_THERMAL_TRANSFER_OVERPRINT, Handler<TSPPLPrinterHandlerClass>},
    {BIDIR_TYPE_DHOPCUA, "DHOPCUA", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TDiagraphOPCUAPrinterHandlerClass>},
    {BIDIR_TYPE_MIECBP, "MIECBP", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TECBPPrinterHandlerClass>},
    {BIDIR_TYPE_ANSER, "ANSER", PRINTER_TYPE_HIGH_RESOLUTION_INK_JET, Handler<TAnserPrinterHandlerClass>},
    {BIDIR_TYPE_MI9030, "MI9030", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TECBPPrinterHandlerClass>},
    {BIDIR_TYPE_MI9040, "MI9040", PRINTER_TYPE_CONTINUOUS_INK_JET, Handler<TECBPPrinterHandlerClass>},
    {BIDIR_TYPE_SLCS, "SLCS", PRINTER_TYPE_THERMAL_TRANSFER_LABEL, Handler<TSLCSPrinterHandlerClass>},
    {BIDIR_TYPE_XML, "XML", PRINTER_TYPE_UNKNOWN, Handler<TXMLPrinterHandlerClass>},
};
// An id added without a row, or a row added without an id, stops the build. This is also why
// retired ids such as REMOVED, DELETED_1 and DELETED_2 keep their rows, with no handler.
static_assert(std::size(g_aLanguages) == BIDIR_TYPE_MAX + 1, "one row per id");

// The check runs at compile time and compares each row's eId with its index, from 0 to
// BIDIR_TYPE_MAX inclusive. That is the same count the size check above requires, so the indexing
// stays inside the array.
constexpr bool RowsInIdOrder() {
  for (EBiDirType eType = 0; eType <= BIDIR_TYPE_MAX; ++eType)
    if (g_aLanguages[eType].eId != eType) return false;
  return true;
}
// A row moved or swapped, or a new id's row placed anywhere but at the id's own position, fails
// the build. Code that uses the table can therefore reach an id's row by indexing with the id.
static_assert(RowsInIdOrder(), "the row of an id is at its index");

}  // namespace

// g_aLanguages is a namespace-scope constexpr array with static storage, so the rows handed out
// here stay alive for the whole run of the program.
TLanguageRows FamilyLanguages() { return g_aLanguages; }
