// THMLGridVEPPTEdit: the resources of the station with a point reflection
// (or, for the other tab, without one), where an installer chooses which
// resource publishes a point: the resource with its icon, its class, the
// select of its reflection class and whether the reflection is sent; for
// the resources with a reflection also whether it may be commanded and a
// link that removes the reflection. Sorted by caption, class, reflection
// class or commandable state; searched in the captions and class labels.
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNodRess;
class TNodVEPCustomerRess;

class THMLGridVEPPTEdit : public THTMLGrid {
 public:
  enum : int32_t {
    kFieldCaption = 1,
    kFieldClass = 2,
    kFieldPtClass = 3,
    kFieldCommandable = 4,
  };
  static constexpr int32_t kRows = 23;

  // with_ptc: the resources that have a reflection, else those without.
  // remove_arg: the page whose link removes a reflection.
  THMLGridVEPPTEdit(THTMLBuffer* page, TNodVEPCustomerRess* customer, bool with_ptc,
                    int32_t remove_arg);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  int CompareRows(void* a, void* b, int32_t field_id) override;

  // The nodes a post of this grid may set on a resource: its reflection
  // class, and its reflection's value (commandable) and "sent" flag.
  static bool IsEditableNode(TNodRess& resource, const TNod& node);

 private:
  void Collect(TNod* parent, const std::string& search);
  bool Commandable(TNodRess& r) const;

  TNodVEPCustomerRess* customer_;
  bool with_ptc_;
  int32_t remove_arg_;
};
