/*
 * Registers the flow resource and the two record-table classes, after the core resource classes.
 * Ordinary resources and dashboards each have a slot, so their tables can differ in class.
 */
#include "services/records/records_registry.h"

#include "resources/ress_plugin_classes.h"
#include "resources/ress_registry.h"
#include "services/records/flow_resource.h"
#include "services/records/record_table.h"
#include "services/records/vca_dashboard.h"
#include "tree/core/class_registry.h"

void RegisterServicesRecordsClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TNodRessVCA::StaticClass());
  RegisterRessClass(TRessClassSlot::RecordTable, TNodVCA::StaticClass());
  RegisterRessClass(TRessClassSlot::DashboardTable, TNodVCADashboard_::StaticClass());
}
