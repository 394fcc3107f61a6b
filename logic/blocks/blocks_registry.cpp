/*
 * Enters the function-block classes and the flow meter resource into the node class registry with
 * a single call. The classes they build on are registered first, then a local table of class
 * descriptions is walked in order. A new block needs its header included here and a line in the
 * table, since nothing in this function discovers classes by itself.
 */
#include "logic/blocks/blocks_registry.h"

#include "logic/blocks/flow_meter.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_base.h"
#include "logic/blocks/fnct_conv.h"
#include "logic/blocks/fnct_flow.h"
#include "logic/blocks/fnct_formula.h"
#include "logic/blocks/fnct_logic.h"
#include "logic/blocks/fnct_regul.h"
#include "logic/blocks/fnct_select.h"
#include "logic/blocks/fnct_timing.h"
#include "logic/formula/formula_prop.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterLogicBlocksClasses() {
  // The flow meter registered at the end derives from TNodRess, so the resource classes have to
  // come before it.
  RegisterResourcesCoreClasses();
  // The formula blocks declare a formula property.
  RegisterFormulaPropClass();
  // The table holds addresses of the descriptions that StaticClass returns by reference; no node
  // is created here. It is grouped by family for reading, with TNodFnct at the head, ahead of the
  // concrete blocks.
  const TNodClass* const classes[] = {
      &TNodFnct::StaticClass(),
      &TNodFnctNil::StaticClass(),
      // Arithmetic and analog.
      &TNodFnctArithmeticPlus::StaticClass(),
      &TNodFnctArithmeticMoins::StaticClass(),
      &TNodFnctArithmeticMul::StaticClass(),
      &TNodFnctArithmeticDiv::StaticClass(),
      &TNodFnctF2X::StaticClass(),
      &TNodFnctAnaMin::StaticClass(),
      &TNodFnctAnaMax::StaticClass(),
      &TNodFnctAnaMoy::StaticClass(),
      &TNodFnctDelta::StaticClass(),
      &TNodFnctMMM::StaticClass(),
      &TNodFnctLimiteur::StaticClass(),
      // Logic and comparison.
      &TNodFnctLogicAND::StaticClass(),
      &TNodFnctLogicOR::StaticClass(),
      &TNodFnctLogicNAND::StaticClass(),
      &TNodFnctLogicNOR::StaticClass(),
      &TNodFnctLogicXOR::StaticClass(),
      &TNodFnctLogicNOT::StaticClass(),
      &TNodFnctLogicD::StaticClass(),
      &TNodFnctLogicRS::StaticClass(),
      &TNodFnctCompareSup::StaticClass(),
      &TNodFnctCompareEgal::StaticClass(),
      &TNodFnctCompareDiff::StaticClass(),
      &TNodFnctCompareInf::StaticClass(),
      &TNodFnctCompareInfEgal::StaticClass(),
      &TNodFnctCompareSupEgal::StaticClass(),
      // Timing.
      &TNodFnctGPulse::StaticClass(),
      &TNodFnctGPulseSync::StaticClass(),
      &TNodFnctTemporisateur::StaticClass(),
      &TNodFnctTeleBreaker::StaticClass(),
      &TNodFnctTriggerDigital::StaticClass(),
      &TNodFnctDelayDigital::StaticClass(),
      &TNodFnctDelayAnalog::StaticClass(),
      &TNodFnctChrono::StaticClass(),
      &TNodFnctChronoProp::StaticClass(),
      // Selection, ramps, generators, trend, dimmer.
      &TNodFnctMultiplexeurLogic::StaticClass(),
      &TNodFnctMultiplexeurAnalog::StaticClass(),
      &TNodFnctMultiplexeurStr::StaticClass(),
      &TNodFnctDemultiLogic::StaticClass(),
      &TNodFnctDemultiAnalog::StaticClass(),
      &TNodFnctDemultiStr::StaticClass(),
      &TNodFnctComBool::StaticClass(),
      &TNodFnctRampe::StaticClass(),
      &TNodFnctGRampe::StaticClass(),
      &TNodFnctGSinus::StaticClass(),
      &TNodFnctGCarre::StaticClass(),
      &TNodFnctGTriangle::StaticClass(),
      &TNodFnctVTendance::StaticClass(),
      &TNodFnctDimmer::StaticClass(),
      // Integrator, linearisation, PID, conversions, flow.
      &TNodFnctIntegrAnalog::StaticClass(),
      &TNodFnctLinearisation::StaticClass(),
      &TNodFnctPID::StaticClass(),
      &TNodFnctConvAnaBin::StaticClass(),
      &TNodFnctConvBinAna::StaticClass(),
      &TNodFnctConvAnaGray::StaticClass(),
      &TNodFnctConvGrayAna::StaticClass(),
      &TNodFnctConvDebVol::StaticClass(),
      &TNodFnctFlow::StaticClass(),
      // Formula blocks.
      &TNodFnctFormulaBool::StaticClass(),
      &TNodFnctFormulaAnalog::StaticClass(),
      &TNodFnctFormulaString::StaticClass(),
  };
  // The test fixture runs this whole function before each test, so registering the same class
  // again in one process has to remain harmless.
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
  // Kept out of the block table because it is a resource: it lives beside other resources instead
  // of in a resource's FNCT folder, though it borrows its period arithmetic from TNodFnctFlow.
  RegisterNodClass(TNodRessFlow::StaticClass());
}
