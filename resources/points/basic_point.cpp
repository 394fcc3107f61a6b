/*
 * Adds the variable kind and picture to a point's icon record, finishes a branch's creation and
 * marks forced texts.
 */
#include "resources/points/basic_point.h"

#include "resources/points/point_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasic, TNodRess)

void TNodRessBasic::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kTextRessKindVariable;
  if (RecordPicture() != 0) out.Picture = RecordPicture();
}

void TNodRessBasic::FinishCreate(uint32_t activation_text_id) {
  // The OR keeps options already set.
  SetOptions(uint16_t(Options() | kRessOptGroupCommands));
  SetActivationTextId(activation_text_id);
}

void AppendManualMark(std::string& text, bool forced) {
  if (forced) text.append(kPointManualMark);
}
