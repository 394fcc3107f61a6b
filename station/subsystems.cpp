/*
 * Holds the station's single table of subsystems and runs their hooks from it.
 * RegisterStationClasses checks the order of the table, then registers the classes and after them
 * the pages. StartStationSubsystems walks the same table forwards with the tree's root, and
 * StopStationSubsystems walks it backwards. A row may leave a hook null, and it is then passed
 * over in that step. The table is constant, and no record is kept here of which steps have already
 * run.
 */
#include "station/subsystems.h"

#include "alarms/core/alarms_core_subsystem.h"
#include "alarms/drivers/alarms_drivers_subsystem.h"
#include "alarms/paging/alarms_paging_subsystem.h"
#include "alarms/mail/alarms_mail_subsystem.h"
#include "alarms/phone/alarms_phone_subsystem.h"
#include "drivers/ftp/drivers_ftp_subsystem.h"
#include "drivers/iec/drivers_iec_subsystem.h"
#include "drivers/modbus/drivers_modbus_subsystem.h"
#include "drivers/snmp/drivers_snmp_subsystem.h"
#include "drivers/sma/drivers_sma_subsystem.h"
#include "energy/balances/energy_balances_subsystem.h"
#include "energy/dashboards/energy_dashboards_subsystem.h"
#include "energy/heat/energy_heat_subsystem.h"
#include "energy/production/energy_production_subsystem.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "terminals/text/terminals_text_subsystem.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/pelmo/fieldbus_pelmo_subsystem.h"
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"
#include "kernel/console/kernel_console_subsystem.h"
#include "kernel/flash/kernel_flash_subsystem.h"
#include "links/core/links_core_subsystem.h"
#include "links/http/links_http_subsystem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/serial/links_serial_subsystem.h"
#include "logic/blocks/logic_blocks_subsystem.h"
#include "logic/formula/formula_subsystem.h"
#include "resources/pages/resources_pages_subsystem.h"
#include "resources/models/resources_models_subsystem.h"
#include "logic/computed/logic_computed_subsystem.h"
#include "schedules/planning/schedules_planning_subsystem.h"
#include "schedules/setpoints/schedules_setpoints_subsystem.h"
#include "resources/grid/resources_grid_subsystem.h"
#include "resources/outputs/resources_outputs_subsystem.h"
#include "resources/points/resources_points_subsystem.h"
#include "remote/core/remote_core_subsystem.h"
#include "remote/viduz/remote_viduz_subsystem.h"
#include "meters/mbus/meters_mbus_subsystem.h"
#include "meters/enocean/meters_enocean_subsystem.h"
#include "terminals/keys/terminals_keys_subsystem.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "meters/teleinfo/meters_teleinfo_subsystem.h"
#include "meters/dali/meters_dali_subsystem.h"
#include "remote/vop/remote_vop_subsystem.h"
#include "resources/resources_core_subsystem.h"
#include "logic/scripted/logic_scripted_subsystem.h"
#include "resources/small_screen/resources_small_screen_subsystem.h"
#include "services/codes/services_codes_subsystem.h"
#include "services/records/services_records_subsystem.h"
#include "services/reflections/services_reflections_subsystem.h"
#include "services/vep/services_vep_subsystem.h"
#include "services/admin/services_admin_subsystem.h"
#include "services/share/services_share_subsystem.h"
#include "station/station_subsystem.h"
#include "synoptics/editor/synoptics_editor_subsystem.h"
#include "synoptics/pages/synoptics_subsystem.h"
#include "synoptics/sprites/sprites_subsystem.h"
#include "trends/dashboards/trends_dashboards_subsystem.h"
#include "trends/explorer/trends_explorer_subsystem.h"
#include "trends/status/trends_status_subsystem.h"
#include "tree/core/tree_core_subsystem.h"
#include "trends/graphs/trends_graphs_subsystem.h"
#include "trends/traces/trends_traces_subsystem.h"
#include "tree/groups/tree_groups_subsystem.h"
#include "tree/journal/tree_journal_subsystem.h"
#include "tree/system/tree_system_subsystem.h"
#include "tree/users/tree_users_subsystem.h"
#include "tree/values/tree_values_subsystem.h"
#include "web/controls/web_controls_subsystem.h"
#include "web/gui/web_gui_subsystem.h"
#include "web/pages/web_pages_subsystem.h"
#include "web/ria/web_ria_subsystem.h"
#include "web/server/web_server_subsystem.h"
#include "web/service/web_service_subsystem.h"
#include "web/toolkit/web_toolkit_subsystem.h"

namespace {

// The order of the rows is the order of registration and start, and the reverse of the order of
// stopping: the tree core starts first and stops last, the station row starts last and stops
// first. A new subsystem needs its include above and a row at a place that CheckSubsystemOrder
// accepts; without a row none of its hooks is called from here. The table holds only addresses,
// and constinit makes the build fail if it could not be filled before the program's dynamic
// initialisation.
constinit const TSubsystem* const kTable[] = {
    &kTreeCoreSubsystem,
    &kTreeValuesSubsystem,
    &kTreeUsersSubsystem,
    &kTreeJournalSubsystem,
    &kTreeSystemSubsystem,
    &kTreeGroupsSubsystem,
    &kKernelFlashSubsystem,
    &kKernelConsoleSubsystem,
    &kLinksCoreSubsystem,
    &kLinksTcpipSubsystem,
    &kLinksHttpSubsystem,
    &kLinksSerialSubsystem,
    &kWebToolkitSubsystem,
    &kWebControlsSubsystem,
    &kWebServerSubsystem,
    &kWebGuiSubsystem,
    &kWebPagesSubsystem,
    &kWebServiceSubsystem,
    &kWebRiaSubsystem,
    &kResourcesCoreSubsystem,
    &kResourcesPointsSubsystem,
    &kResourcesSmallScreenSubsystem,
    &kResourcesPagesSubsystem,
    &kResourcesModelsSubsystem,
    &kResourcesGridSubsystem,
    &kResourcesOutputsSubsystem,
    &kLogicFormulaSubsystem,
    &kLogicBlocksSubsystem,
    &kLogicComputedSubsystem,
    &kAlarmsCoreSubsystem,
    &kRemoteCoreSubsystem,
    &kRemoteVidUZSubsystem,
    &kRemoteVOPSubsystem,
    &kAlarmsMailSubsystem,
    &kAlarmsPhoneSubsystem,
    &kAlarmsDriversSubsystem,
    &kAlarmsPagingSubsystem,
    &kDriversModbusSubsystem,
    &kDriversSnmpSubsystem,
    &kDriversSmaSubsystem,
    &kDriversIecSubsystem,
    &kDriversFtpSubsystem,
    &kSchedulesPlanningSubsystem,
    &kSchedulesSetpointsSubsystem,
    &kSynopticsSubsystem,
    &kSynopticsSpritesSubsystem,
    &kSynopticsEditorSubsystem,
    &kTrendsExplorerSubsystem,
    &kTrendsStatusSubsystem,
    &kLogicScriptedSubsystem,
    &kServicesCodesSubsystem,
    &kServicesRecordsSubsystem,
    &kServicesReflectionsSubsystem,
    &kServicesVepSubsystem,
    &kServicesAdminSubsystem,
    &kTrendsTracesSubsystem,
    &kTrendsGraphsSubsystem,
    &kTrendsDashboardsSubsystem,
    &kFieldbusKelBusSubsystem,
    &kFieldbusTavelSubsystem,
    &kFieldbusEnergySubsystem,
    &kFieldbusPelmoSubsystem,
    &kFieldbusSensorsSubsystem,
    &kMetersMBusSubsystem,
    &kMetersEnOceanSubsystem,
    &kMetersTeleinfoSubsystem,
    &kMetersDaliSubsystem,
    &kTerminalsTextSubsystem,
    &kTerminalsKeysSubsystem,
    &kTerminalsGraphicSubsystem,
    &kServicesShareSubsystem,
    &kEnergyBalancesSubsystem,
    &kEnergyDashboardsSubsystem,
    &kEnergyHeatSubsystem,
    &kEnergyProductionSubsystem,
    &kStationSubsystem,
};

}  // namespace

// The span refers to the static table and owns nothing, so it stays valid for the whole run and
// must not be used to change rows.
std::span<const TSubsystem* const> StationSubsystems() { return kTable; }

// Returns an empty string on success, otherwise the fault text from the order check. The caller
// has to look at the result, as a fault means that no class and no page was registered.
std::string RegisterStationClasses() {
  std::string fault = CheckSubsystemOrder(kTable);
  // The check comes before the first hook, so a bad order cannot leave the classes half
  // registered.
  if (!fault.empty()) return fault;
  for (const TSubsystem* row : kTable) {
    if (row->Register != nullptr) row->Register();
  }
  // A second pass, not a second call inside the first loop: when the first RegisterPages runs,
  // every row's Register hook has been called. Pages of an early row such as kWebPagesSubsystem
  // can thus count on classes from rows further down.
  for (const TSubsystem* row : kTable) {
    if (row->RegisterPages != nullptr) row->RegisterPages();
  }
  return fault;
}

// Hands the same root to each Start hook in table order. The order is not checked again here, and
// the hooks' outcome is not reported to the caller.
void StartStationSubsystems(TNodRoot* root) {
  for (const TSubsystem* row : kTable) {
    if (row->Start != nullptr) row->Start(root);
  }
}

// Goes backwards so that a subsystem stops before the ones above it in the table, which were
// started earlier. Every Stop hook present is called, whether or not its Start was.
void StopStationSubsystems() {
  // The test compares i before lowering it, so the body sees the last index first and 0 last; with
  // three rows that is 2, 1, 0. A condition of i >= 0 would never end the loop, since size_t has
  // no negative values.
  for (size_t i = std::size(kTable); i-- > 0;) {
    if (kTable[i]->Stop != nullptr) kTable[i]->Stop();
  }
}
