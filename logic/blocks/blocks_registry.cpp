#include "logic/blocks/blocks_registry.h"

#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_base.h"
#include "logic/blocks/fnct_logic.h"
#include "logic/blocks/fnct_timing.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterLogicBlocksClasses() {
  RegisterResourcesCoreClasses();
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
  };
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
