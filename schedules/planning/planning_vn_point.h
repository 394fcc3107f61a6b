// TNodRessVNPA (496): the copy of a yearly planning a site-network station
// holds. Its child "Planning" is a local yearly planning users edit like
// any other; the state item reads the remote one with "PA?" and writes the
// local one back with "PA!", month by month (TVNPlanExchange, vn_points.h).
//
// Days travel in a grid that starts on the Monday of the week of 1 January
// of the current year; a day is sent as 0 (a day type without value) or
// value + 1, a day type's value being the number after "=" in its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/vn_points.h"

class TNodPlanningYear;

inline constexpr int32_t kClassIdRessVNPA = 496;
inline constexpr uint32_t kTextVNPALabel = 205000;  // "DORLE: Yearly planning"

// The grid position of 1 January of year (its weekday, Monday 1, less 1).
int32_t VNPlanGridStart(int year);
// The values of a month for the grid (three digits each, "|" between;
// January begins with the grid positions before 1 January as 0); empty
// outside 1..12. count: the values written.
std::string VNPlanMonthText(const TNodPlanningYear& planning, int year, int month, int32_t& count);
// The day type index of a received value (see the class comment); a value
// that no day type carries is given to the first day type without value
// (not the first one), or to a new one; 15 when none can be added. A
// value a day type carries always gives that day type.
int VNPlanDayTypeForValue(TNodPlanningYear& planning, int32_t v);
// A "PA=" reply (fields 2 in 1..16, 3 the grid position of field 4, 4 and
// on a value each) stored into the planning for year; false when field 2
// is out of range.
bool VNPlanStoreReply(TNodPlanningYear& planning, int year, std::string_view line);

class TNodRessVNPA : public TNodRessImportExport_, public TVNPlanExchange {
  BRIXY_NOD_CLASS(TNodRessVNPA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void Cycle() override;
  bool ImportRequestKind(uint8_t& kind) const override;
  bool ExportRequestKind(uint8_t& kind) const override;
  bool ExportText(std::string& value, uint16_t& number) override;
  // Pages (planning_vn_point_page.cpp): the year (11) and the day types
  // (38, tab "Days") of the planning; their posts go to the planning.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleToggleAction(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  void StorePlanReply(std::string_view line, uint16_t number) override;
  int32_t PlanOffset() const override { return offset_; }
  bool NextPlanPart() override;

  TNodPlanningYear* Planning() const;
  bool Received() const { return received_; }
  int Month() const { return month_; }

 protected:
  TNodRessVNPA() = default;

 private:
  bool received_ = false;
  mutable int month_ = 1;
  int32_t offset_ = 0;
  int32_t count_ = 0;
};
