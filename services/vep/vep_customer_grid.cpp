/*
 * Shows the channels of one class registered with the customer, either record tables or point
 * reflections, with their transfer state. A row is the channel number itself, stored in the row
 * pointer, and not an object. The writers turn it back into a number and ask the customer for the
 * channel each time, then cast it to the table or point it is. The class given to the constructor
 * decides both the headings and the cells, so those two branches must stay in step.
 */
#include "services/vep/vep_customer_grid.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "services/codes/id_code.h"
#include "services/records/cell_align.h"
#include "services/records/periods.h"
#include "services/records/record_table.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_node.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextId = 346101;             // "ID"
constexpr uint32_t kTextCommunication = 165101;  // "Communication"
constexpr uint32_t kTextPeriod = 251401;         // "Période"
constexpr uint32_t kTextSizeColumn = 2798;             // "Taille"
constexpr uint32_t kPicCommandable = 21434;

// No object stands behind this pointer, so it must never be dereferenced; ChannelOf reverses the
// conversion. Channel numbers start at 1, so no row becomes a null pointer.
void* RowOf(int channel) { return reinterpret_cast<void*>(static_cast<intptr_t>(channel)); }

}  // namespace

THMLGridVEPSender::THMLGridVEPSender(THTMLBuffer* page, TNodVEPCustomerRess* customer,
                                     uint8_t cls, int32_t rows, bool links)
    : THTMLGrid(page, customer, nullptr, rows, true, 0, 0),
      customer_(customer),
      class_(cls),
      links_(links) {
  AddColumn(-4, kAlignCenter, Lang(kTextId), false, false, kFieldId);
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-20, kAlignLeft, Lang(kTextResource), false, false, kFieldResource);
  AddColumn(-15, kAlignLeft, Lang(kTextCommunication), false, false, kFieldStatus);
  // WriteRow repeats this test and writes its cells in this same order. A class other than
  // kVepClassRecordTable gets the two columns of the reflections.
  if (class_ == kVepClassRecordTable) {
    AddColumn(-12, kAlignLeft, Lang(kTextCustVCI), false, false, kFieldVCI);
    AddColumn(-8, kAlignLeft, Lang(kTextPeriod), false, false, kFieldPeriod);
    AddColumn(-6, kAlignRight, Lang(kTextCustChannelCount), false, false, kFieldChannels);
    AddColumn(-6, kAlignRight, Lang(kTextCustRecordsInMemory), false, false, kFieldRecords);
    AddColumn(-6, kAlignRight, Lang(kTextCustRecordsMax), false, false, kFieldRecordsMax);
    AddColumn(-6, kAlignRight, Lang(kTextSizeColumn), false, false, kFieldSize);
  } else {
    AddColumn(-6, kAlignCenter, Lang(kTextCustCommandable), false, false, kFieldCommandable);
    AddColumn(-8, kAlignRight, Lang(kTextCustPlannedCount), false, false, kFieldPlanned);
  }
}

void THMLGridVEPSender::Fill() {
  // Without a customer the grid stays empty, so the lookups below, which use customer_ unchecked,
  // are not reached through a row.
  if (customer_ == nullptr) return;
  const std::vector<int> channels = customer_->Customer().ChannelsOfClass(class_);
  // The width of the ID column comes from the number of channels listed: 12 channels give 2
  // digits, so channel 3 is shown as "03".
  id_digits_ = IntToText(int32_t(channels.size())).size();
  for (int n : channels) AddRow(RowOf(n));
}

int THMLGridVEPSender::ChannelOf(void* row) const {
  return static_cast<int>(reinterpret_cast<intptr_t>(row));
}

// Null when the customer has no such channel or when it is not a record table. PointOf does the
// same for reflections, so at most the matching one of the two is set and the callers choose by
// testing for null.
TNodVCA* THMLGridVEPSender::TableOf(int channel) const {
  TVepChannel* c = customer_->Customer().Channel(channel);
  return c != nullptr ? dynamic_cast<TNodVCA*>(c) : nullptr;
}

TNodPTC* THMLGridVEPSender::PointOf(int channel) const {
  TVepChannel* c = customer_->Customer().Channel(channel);
  return c != nullptr ? dynamic_cast<TNodPTC*>(c) : nullptr;
}

// Both kinds of channel belong to a resource, which supplies the icon, caption and link of the row
// whatever its class.
TNodRess* THMLGridVEPSender::ResourceOf(int channel) const {
  if (TNodVCA* table = TableOf(channel)) return table->Owner();
  if (TNodPTC* point = PointOf(channel)) return point->Owner();
  return nullptr;
}

std::string THMLGridVEPSender::GetCellText(void* row, int32_t field_id) {
  const int n = ChannelOf(row);
  TNodVCA* table = TableOf(n);
  TNodPTC* point = PointOf(n);
  TNodRess* resource = ResourceOf(n);
  switch (field_id) {
    case kFieldId: {
      std::string text = IntToText(n);
      // The comparison also protects the unsigned subtraction: a number with more digits than
      // id_digits_ is left as it is and does not wrap around.
      if (text.size() < id_digits_) text.insert(0, id_digits_ - text.size(), '0');
      return text;
    }
    case kFieldResource: return resource != nullptr ? resource->GetCaption() : std::string();
    case kFieldStatus:
      // Tables and points keep their last transfer code under different methods, but the same
      // function turns both into text.
      if (table != nullptr) return TransferStatusText(table->Error());
      if (point != nullptr) return TransferStatusText(point->LastCode());
      return {};
    case kFieldVCI: return table != nullptr ? IntToVciCode(table->Identity()) : std::string();
    case kFieldPeriod: return table != nullptr ? PeriodText(table->PeriodIndex()) : std::string();
    case kFieldChannels:
      return table != nullptr ? IntToText(table->UserFieldCount()) : std::string();
    case kFieldRecords:
      return table != nullptr ? IntToText(int32_t(table->RecordsInMemory())) : std::string();
    case kFieldRecordsMax: return table != nullptr ? IntToText(table->RecMax()) : std::string();
    case kFieldSize:
      // The division drops the remainder: a BlobSize of 1536 shows as 1, and anything below 1024
      // as 0.
      return table != nullptr ? IntToText(int32_t(table->BlobSize() / 1024)) + " " +
                                    std::string(GetLangText(kTextKb))
                              : std::string();
    case kFieldPlanned: {
      const int planned = point != nullptr ? point->Slots().CountPlanned() : 0;
      // Zero is left blank, so only points with something planned stand out.
      return planned > 0 ? IntToText(planned) : std::string();
    }
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}

void THMLGridVEPSender::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int n = ChannelOf(row);
  TNodRess* resource = ResourceOf(n);
  // The check comes before WriteRowStart, so a channel that no longer leads to a resource drops
  // its whole row and leaves no half-written markup.
  if (page == nullptr || resource == nullptr) return;
  WriteRowStart();
  page->WriteAlignedTextCell(GetCellText(row, kFieldId), kAlignCenter, false);
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(resource->IconID(), resource->GetCaption());
  page->WriteMarkup("</td><td>");
  if (links_) {
    page->WriteNodLink(resource, 0, {}, resource->GetCaption(), "_blank", 0, 0);
  } else {
    page->WriteText(resource->GetCaption());
  }
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(GetCellText(row, kFieldStatus), kAlignLeft, false);
  if (class_ == kVepClassRecordTable) {
    // Two loops because the alignment differs: the code and period go left, the numbers right, as
    // in the headings.
    for (int32_t field : {kFieldVCI, kFieldPeriod}) {
      page->WriteAlignedTextCell(GetCellText(row, field), kAlignLeft, false);
    }
    for (int32_t field : {kFieldChannels, kFieldRecords, kFieldRecordsMax, kFieldSize}) {
      page->WriteAlignedTextCell(GetCellText(row, field), kAlignRight, false);
    }
  } else {
    TNodPTC* point = PointOf(n);
    page->WriteMarkup("<td align=\"center\">");
    // The state appears as an icon and not through GetCellText; a point that cannot be commanded
    // keeps an empty cell so that the planned count stays under its heading.
    if (point != nullptr && point->Commandable()) {
      page->WriteLibImageHint(kPicCommandable, Lang(kTextCustCommandable));
    }
    page->WriteMarkup("</td>");
    page->WriteAlignedTextCell(GetCellText(row, kFieldPlanned), kAlignRight, false);
  }
  page->WriteMarkup("</tr>");
}
