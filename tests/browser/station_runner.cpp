// Runs one browser test against the real station program:
//
//   browser_station_runner [--synoptic] [--sprites] [--status] [--events] [--graphs]
//                          [--transfer-law] [--resource-actor=PATH]
//                          [--analog-point=NAME]
//                          [--resource=CLASS:NAME]... [--net=CLASS:NAME]...
//                          [--flash-file=NAME:PATH]... [--serial=COMn:NAME]...
//                          [--alarm-user=NAME:PASSWORD]
//                          NODE SCRIPT [ARGS...]
//
// Makes a station directory of its own (ports given through Config.ini),
// starts the station in it, waits until it listens on its ports, then runs
// NODE SCRIPT ARGS with the environment BRIXY_HTTP_PORT and
// BRIXY_STATION_DIR, and stops the station. The exit status is the
// script's (77 tells ctest the test was skipped), or 1 when the station did
// not come up; the station's own output is shown when the script failed.
// With --analog-point=NAME the stored tree holds an analog point of that
// name in the resource folder (:brix.RESS) when the station starts; each
// --net=CLASS:NAME adds a network of that class id under the hardware
// node ":Net".
// --resource=CLASS:NAME adds a resource of that class id there (NAME
// "PARENT/NAME": under a resource added before); each
// --alarm-user=NAME:PASSWORD adds the user NAME (level 2) who is sent
// every event to broadcast (all diffusion groups) through the first of its
// diffusion entries (priority mode); which agent that entry names is left
// to the test. The resource folder then holds the analog point Boiler,
// forced into alarm (50 above its threshold of 10) and journalled with
// its events to broadcast.
// --flash-file=NAME:PATH puts the file at PATH into the flash store as NAME;
// each --serial=COMn:NAME maps the port COMn to the device
// BRIXY_STATION_DIR/NAME in the host INI file, as an installer maps a line
// (the script makes the device, a socat pty link, before it uses it). With
// --synoptic it holds the synoptic page :brix.SYN.SYN_1 (refresh 1 s) with a
// text T1 and an input I1 on the text :brix.PUB.Label, and a node-bound text
// O1 and an input I2 on the number :brix.PUB.Level, a drop-down L1, a signal
// S1 on the Boolean :brix.PUB.Flag and an agenda button A1 of the resource
// folder; the user "Oper" (password "oper2", level 2) views the page
// through its group 0. With --sprites the
// resource folder holds resources whose sprites draw several families
// (SpriteFixture below) and the synoptic page :brix.SYN.SYN_S a resource
// list L1 over them. With --status the resource folder holds the analog
// points Tank (driven into alarm: forced to 50 above its threshold of 10)
// and Flow (forced to 5) and the synoptic page :brix.SYN.SYN_ST the status
// actors L (the list of states, with headings and pager), O (the state of
// Tank) and C (the count of states). With --events the resource folder
// holds the analog point Level, journalled and driven into alarm, and the
// synoptic page :brix.SYN.SYN_EV the event list E (headings, pager and the
// acknowledge-all icon, modifiable). With --graphs the tree holds the trace
// and the graph preparation of tests/system/station/graphs_fixture.h. With
// --transfer-law the resource folder holds the transfer law Law (default
// curve) and the synoptic page :brix.SYN.SYN_LT two modifiable actors of
// kind "Resource graph" bound to it: G (the graph) and T (the coordinates
// table). With --resource-actor=PATH the synoptic page :brix.SYN.SYN_RA
// holds the modifiable resource actor A bound to the node at PATH, which
// may come later (a remote unit's point made at its first exchange).
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "resources/grid/ress_list_widget.h"
#include "resources/ress_folder.h"
#include "web/controls/actor_controls.h"
#include "tree/core/class_registry.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "synoptics/actors/actor_btn_agenda.h"
#include "synoptics/actors/actor_button.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_lists.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actor_text.h"
#include "synoptics/pages/synoptic_page.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_counter.h"
#include "synoptics/sprites/sprite_text.h"
#include "tests/system/station/graphs_fixture.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace {

bool AddAlarmUser(TNodRoot& root, const std::string& name, const std::string& password) {
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (users == nullptr) return false;
  TNodUser* user = users->GetOrCreateUser(name, kUserLevelUser, false);
  if (user == nullptr) return false;
  user->SetPassword(password);
  std::string groups;
  for (int g = 0; g < 256; ++g) groups += std::to_string(g) + ";";
  user->PropertyNode(kUserPropGroupDiff)->SetText(groups);
  TVODRecord mode;
  MakeValueSmall(mode, 2);  // priority: the first entry of one is active
  user->SetProperty(kUserPropDiffType, mode);
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* boiler = folder != nullptr ? folder->AddChild(TNodRessAnalog::StaticClass(), "Boiler", true)
                                   : nullptr;
  if (boiler == nullptr) return false;
  for (auto [n, v] : {std::pair<int32_t, const char*>{kAnaPropMaxLimit, "100"},
                      {kAnaPropWMax, "10"},
                      {kAnaPropManual, "1"},
                      {kAnaPropManualVal, "50"},
                      {kRessPropWAlarm, "1"},
                      {kRessPropJrnl, "5"}})
    if (TNod* p = boiler->PropertyNode(n)) p->SetText(v);
  return true;
}

bool AddSynopticFixture(TNodRoot& root) {
  TNod* brix = root.FindByPath(":brix");
  TNod* folder = root.FindByPath(":brix.SYN");
  if (brix == nullptr || folder == nullptr) return false;
  TNod* pub = brix->AddChild(TNodFolder::StaticClass(), "PUB", true);
  TNod* label = pub->AddChild(TNodVarString::StaticClass(), "Label", true);
  TNod* level = pub->AddChild(TNodVarLong::StaticClass(), "Level", true);
  label->SetText("Start");
  level->SetLong(5);
  TNod* syn = folder->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true);
  syn->SetChildLong(kSynPropRefresh, 1);
  struct {
    const TNodClass& cls;
    const char* name;
    TNod* bound;
    int16_t top;
  } actors[] = {{TNodWebActStatic::StaticClass(), "T1", label, 20},
                {TNodWebActInput::StaticClass(), "I1", label, 60},
                {TNodWebActNOD::StaticClass(), "O1", level, 100},
                {TNodWebActInput::StaticClass(), "I2", level, 140}};
  for (const auto& a : actors) {
    TNod* actor = syn->AddChild(a.cls, a.name, true);
    if (actor == nullptr) return false;
    actor->SetChildLong(6, a.top);
    if (auto* nod = NodCast<TNodWebActNOD>(actor)) {
      nod->SetBoundNode(a.bound);
      nod->PropertyNode(17)->SetSmall(kCtlTextDisplay);
    } else {
      actor->PropertyNode(14)->PropertyNode(1)->SetText(a.bound->FullPath());
    }
  }
  // A drop-down that posts its choice at once.
  TNod* list = syn->AddChild(TNodWebActDropDownList::StaticClass(), "L1", true);
  if (list == nullptr) return false;
  list->SetChildLong(6, 180);
  list->SetChildBoolean(14, true);
  list->PropertyNode(15)->SetText("Stop=0|Run=1|Auto=2");
  list->SetChildText(16, "0");
  // A signal that toggles the Boolean :brix.PUB.Flag, and an agenda button
  // of the resource folder.
  TNod* flag = pub->AddChild(TNodVarBoolean::StaticClass(), "Flag", true);
  TNod* signal = syn->AddChild(TNodWebActSignal::StaticClass(), "S1", true);
  TNod* agenda = syn->AddChild(TNodWebActBtnAgenda::StaticClass(), "A1", true);
  if (flag == nullptr || signal == nullptr || agenda == nullptr) return false;
  signal->SetChildLong(6, 220);
  signal->PropertyNode(14)->PropertyNode(1)->SetText(flag->FullPath());
  agenda->SetChildLong(6, 260);
  agenda->SetChildText(25, "2");
  agenda->SetChildText(26, ":brix.RESS");
  // The operator "Oper" (level 2, below the edit level of the page and of
  // its variables) views the page through the group they share.
  TNodFolderUser* users = TNodFolderUser::Instance();
  TNodUser* oper = users != nullptr ? users->GetOrCreateUser("Oper", 2, false) : nullptr;
  if (oper == nullptr || !oper->SetPassword("oper2")) return false;
  oper->SetBoolean(true);
  auto* seen = NodCast<TNodPropAttribSet>(oper->PropertyNode(kUserPropGroupView));
  auto* shown = NodCast<TNodPropAttribSet>(syn->PropertyNode(kSynPropGroup));
  if (seen == nullptr || shown == nullptr) return false;
  seen->StoreSet(AttribSetOnly(0));
  shown->StoreSet(AttribSetOnly(0));
  return true;
}

// The resources of --sprites: a forced pump, a tank, a bar graph, a
// two-coloured meter, a thermometer, a text in a box, a counter and an LED
// set point, each with its value.
bool AddSpriteFixture(TNodRoot& root) {
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* synoptics = root.FindByPath(":brix.SYN");
  if (folder == nullptr || synoptics == nullptr) return false;
  bool ok = true;
  auto add = [&](int32_t class_id, const char* name) -> TNod* {
    TNod* r = folder->AddChild(NodClassByID(class_id), name, true);
    if (r == nullptr || r->ChildByName("Sprite") == nullptr) {
      std::fprintf(stderr, "browser_station_runner: no sprite for %s\n", name);
      ok = false;
    }
    return r;
  };
  auto set = [&](TNod* node, int32_t index, std::string_view text) {
    TNod* p = node != nullptr ? node->PropertyNode(index) : nullptr;
    // A write that changes nothing answers false: only a missing property fails.
    if (p == nullptr) {
      std::fprintf(stderr, "browser_station_runner: no property %d of %s\n", index,
                   node != nullptr ? node->FullPath().c_str() : "?");
      ok = false;
      return;
    }
    p->SetText(text);
  };
  auto sprite = [&](TNod* r, int32_t index, std::string_view text) {
    set(r != nullptr ? r->ChildByName("Sprite") : nullptr, index, text);
  };
  auto analog = [&](const char* name, std::string_view value, int8_t style) {
    TNod* a = add(559, name);
    set(a, kAnaPropMaxLimit, "100");
    set(a, kAnaPropWMin, "20");
    set(a, kAnaPropWMax, "80");
    set(a, kAnaPropUnit, "%");
    set(a, kAnaPropManual, "1");
    set(a, kAnaPropManualVal, value);
    sprite(a, kSprAnaStyle, std::to_string(style));
    return a;
  };
  TNod* pump = add(558, "Pump");
  set(pump, kDigPropTrueStr, "Running");
  set(pump, kDigPropFalseStr, "Stopped");
  set(pump, kDigPropManual, "1");
  sprite(pump, kSprBoolStyle, "6");
  sprite(pump, kSprBoolLabel, "1");
  sprite(pump, kSprBoolManual, "1");
  analog("Tank", "62", kSprStyleTank);
  TNod* boiler = analog("Boiler", "45", kSprStyleBar);
  sprite(boiler, kSprAnaManual, "1");
  TNod* meter = analog("Meter", "12.5", kSprStyleMeter);
  set(meter, kAnaPropInteger, "3");
  set(meter, kAnaPropDecimal, "2");
  sprite(meter, kSprAnaCount, "1");
  analog("Temp", "90", kSprStyleThermometer);
  TNod* text = add(560, "Message");
  set(text, kStrPropManual, "1");
  set(text, kStrPropTrueStr, "Door <open>");
  sprite(text, kSprStrBorder, "1");
  sprite(text, kSprStrBackground, "1");
  sprite(text, kSprStrBackColor, "#FFFFCC");
  sprite(text, kSprStrFontStyle, "1");
  TNod* counter = add(307, "Counter");
  for (int32_t i : {kSprCptState, kSprCptUnit, kSprCptDirection, kSprCptDelta}) sprite(counter, i, "1");
  TNod* led = add(327, "Light");
  sprite(led, kSprBoolStyle, "4");
  sprite(led, kSprBoolLabel, "1");
  TNod* syn = synoptics->AddChild(TNodSynoptique::StaticClass(), "SYN_S", true);
  TNod* list = syn != nullptr ? syn->AddChild(NodClassByID(552), "L1", true) : nullptr;
  ok = ok && list != nullptr;
  if (list != nullptr) {
    list->SetChildLong(kActPropLeft, 10);
    list->SetChildLong(kActPropTop, 10);
    list->SetChildLong(kActPropWidth, 700);
    list->SetChildLong(kActPropHeight, 420);
    // The list's parameters (below its kind, property 17), as the folder's
    // widget declares them: all the rows on one page.
    TActCallCtx ctx;
    ctx.Phase = kActPhaseCreate;
    ctx.Param = list->PropertyNode(17);
    if (auto* ress = NodCast<TNodFolderRessource>(folder)) RessListWidgetControl(*ress, ctx);
    TNod* rows = ctx.Param != nullptr ? ctx.Param->PropertyNode(1) : nullptr;
    if (rows == nullptr) {
      std::fprintf(stderr, "browser_station_runner: the resource list has no parameters\n");
      return false;
    }
    rows->SetLong(20);
  }
  return ok;
}

bool AddStatusFixture(TNodRoot& root) {
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* synoptics = root.FindByPath(":brix.SYN");
  if (folder == nullptr || synoptics == nullptr) return false;
  auto analog = [&](const char* name, const char* value) {
    TNod* a = folder->AddChild(TNodRessAnalog::StaticClass(), name, true);
    if (a == nullptr) return a;
    for (auto [n, v] : {std::pair<int32_t, const char*>{kAnaPropMaxLimit, "100"},
                        {kAnaPropWMax, "10"},
                        {kAnaPropManual, "1"},
                        {kAnaPropManualVal, value}})
      if (TNod* p = a->PropertyNode(n)) p->SetText(v);
    if (TNod* p = a->PropertyNode(kRessPropWAlarm)) p->SetText("1");
    return a;
  };
  TNod* tank = analog("Tank", "50");
  TNod* flow = analog("Flow", "5");
  TNod* syn = synoptics->AddChild(TNodSynoptique::StaticClass(), "SYN_ST", true);
  if (tank == nullptr || flow == nullptr || syn == nullptr) return false;
  syn->SetChildLong(kSynPropRefresh, 2);
  struct {
    int32_t class_id;
    const char* name;
    int32_t top, height;
  } actors[] = {{545, "L", 10, 220}, {519, "O", 260, 40}, {681, "C", 320, 30}};
  for (const auto& a : actors) {
    auto* actor = NodCast<TNodWebActNOD>(syn->AddChild(NodClassByID(a.class_id), a.name, true));
    if (actor == nullptr) return false;
    actor->SetChildLong(kActPropLeft, 10);
    actor->SetChildLong(kActPropTop, a.top);
    actor->SetChildLong(kActPropWidth, 700);
    actor->SetChildLong(kActPropHeight, a.height);
    if (a.class_id == 519) actor->SetBoundNode(tank);
    // The parameters, as the resource folder declares them.
    TActCallCtx ctx;
    actor->Request(kActPhaseCreate, 0, ctx);
    TNod* param = actor->ParamNode();
    if (param == nullptr || param->PropertyNode(1) == nullptr) {
      std::fprintf(stderr, "browser_station_runner: the status actor %s has no parameters\n",
                   a.name);
      return false;
    }
    if (a.class_id == 545) {
      param->PropertyNode(3)->SetText("1");  // headings
      param->PropertyNode(4)->SetText("1");  // pager
    }
  }
  return true;
}

bool AddEventListFixture(TNodRoot& root) {
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* synoptics = root.FindByPath(":brix.SYN");
  if (folder == nullptr || synoptics == nullptr) return false;
  TNod* level = folder->AddChild(TNodRessAnalog::StaticClass(), "Level", true);
  if (level == nullptr) return false;
  for (auto [n, v] : {std::pair<int32_t, const char*>{kAnaPropMaxLimit, "100"},
                      {kAnaPropWMax, "10"},
                      {kAnaPropManual, "1"},
                      {kAnaPropManualVal, "50"},
                      {kRessPropWAlarm, "1"},
                      {kRessPropJrnl, "3"}})
    if (TNod* p = level->PropertyNode(n)) p->SetText(v);
  TNod* syn = synoptics->AddChild(TNodSynoptique::StaticClass(), "SYN_EV", true);
  if (syn == nullptr) return false;
  syn->SetChildLong(kSynPropRefresh, 2);
  auto* list = NodCast<TNodWebActNOD>(syn->AddChild(NodClassByID(553), "E", true));
  if (list == nullptr) return false;
  list->SetChildLong(kActPropLeft, 10);
  list->SetChildLong(kActPropTop, 10);
  // Inside the page's 800-pixel work area, as a page maker lays it out.
  list->SetChildLong(kActPropWidth, 780);
  list->SetChildLong(kActPropHeight, 300);
  list->SetChildBoolean(15, true);  // Modify
  // The parameters, as the journal declares them.
  TActCallCtx ctx;
  list->Request(kActPhaseCreate, 0, ctx);
  TNod* param = list->ParamNode();
  if (param == nullptr || param->PropertyNode(9) == nullptr) {
    std::fprintf(stderr, "browser_station_runner: the event list has no parameters\n");
    return false;
  }
  for (int32_t n : {3, 4, 15}) param->SetChildBoolean(n, true);  // headings, pager, ack-all
  return true;
}

bool AddTransferLawFixture(TNodRoot& root) {
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* synoptics = root.FindByPath(":brix.SYN");
  if (folder == nullptr || synoptics == nullptr) return false;
  TNod* law = folder->AddChild(NodClassByID(318), "Law", true);
  TNod* syn = synoptics->AddChild(TNodSynoptique::StaticClass(), "SYN_LT", true);
  if (law == nullptr || syn == nullptr) return false;
  struct {
    const char* name;
    int32_t top, width, height;
    bool reduced;
  } actors[] = {{"G", 10, 640, 230, false}, {"T", 260, 830, 200, true}};
  for (const auto& a : actors) {
    auto* actor = NodCast<TNodWebActNOD>(syn->AddChild(NodClassByID(541), a.name, true));
    if (actor == nullptr || actor->ParamNode() == nullptr) return false;
    actor->SetChildLong(kActPropLeft, 10);
    actor->SetChildLong(kActPropTop, a.top);
    actor->SetChildLong(kActPropWidth, a.width);
    actor->SetChildLong(kActPropHeight, a.height);
    actor->SetBoundNode(law);
    actor->SetChildBoolean(15, true);  // Modify
    actor->ParamNode()->SetSmall(kCtlResourceGraph);
    // The parameters, as the law declares them.
    TActCallCtx ctx;
    actor->Request(kActPhaseCreate, 0, ctx);
    TNod* reduced = actor->ParamNode()->PropertyNode(13);
    if (reduced == nullptr) {
      std::fprintf(stderr, "browser_station_runner: the law's actor %s has no parameters\n",
                   a.name);
      return false;
    }
    reduced->SetBoolean(a.reduced);
  }
  return true;
}

bool AddResourceActorFixture(TNodRoot& root, const std::string& path) {
  TNod* synoptics = root.FindByPath(":brix.SYN");
  if (synoptics == nullptr) return false;
  TNod* syn = synoptics->AddChild(TNodSynoptique::StaticClass(), "SYN_RA", true);
  auto* actor = syn != nullptr ? NodCast<TNodWebActNOD>(syn->AddChild(NodClassByID(541), "A", true))
                               : nullptr;
  if (actor == nullptr || actor->PropertyNode(14) == nullptr) return false;
  actor->SetChildLong(kActPropLeft, 10);
  actor->SetChildLong(kActPropTop, 10);
  actor->SetChildBoolean(15, true);  // Modify
  actor->PropertyNode(14)->SetText(path);
  return true;
}

int RunScript(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror("browser_station_runner: exec");
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kAnalogPoint = "--analog-point=";
  constexpr std::string_view kResource = "--resource=";
  constexpr std::string_view kFlashFile = "--flash-file=";
  constexpr std::string_view kNet = "--net=";
  constexpr std::string_view kSerial = "--serial=";
  constexpr std::string_view kAlarmUser = "--alarm-user=";
  constexpr std::string_view kResourceActor = "--resource-actor=";
  std::string resource_actor;
  // The user the alarm suite sends to: name and password.
  std::pair<std::string, std::string> alarm_user;
  // Serial ports mapped to devices in the station directory: "COM9:ttyA".
  std::vector<std::pair<std::string, std::string>> serial_map;
  // Files for the flash store: name and path.
  std::vector<std::pair<std::string, std::string>> flash_files;
  std::string analog_point;
  bool synoptic = false;
  bool sprites = false;
  bool status_pages = false;
  bool events = false;
  bool graphs = false;
  bool transfer_law = false;
  // Resources by class id: "686:Flow".
  std::vector<std::pair<int32_t, std::string>> resources;
  // Networks by class id under the hardware node: "523:GSM".
  std::vector<std::pair<int32_t, std::string>> nets;
  while (argc > 1) {
    const std::string_view arg(argv[1]);
    if (arg == "--synoptic") {
      synoptic = true;
    } else if (arg == "--sprites") {
      sprites = true;
    } else if (arg == "--status") {
      status_pages = true;
    } else if (arg == "--events") {
      events = true;
    } else if (arg == "--graphs") {
      graphs = true;
    } else if (arg == "--transfer-law") {
      transfer_law = true;
    } else if (arg.starts_with(kResourceActor)) {
      resource_actor = std::string(arg.substr(kResourceActor.size()));
    } else if (arg.starts_with(kAnalogPoint)) {
      analog_point = std::string(arg.substr(kAnalogPoint.size()));
    } else if (arg.starts_with(kFlashFile) && arg.find(':') != std::string_view::npos) {
      const std::string_view pair = arg.substr(kFlashFile.size());
      const size_t colon = pair.find(':');
      flash_files.emplace_back(std::string(pair.substr(0, colon)),
                               std::string(pair.substr(colon + 1)));
    } else if (arg.starts_with(kNet) && arg.find(':') != std::string_view::npos) {
      const std::string_view net = arg.substr(kNet.size());
      const size_t colon = net.find(':');
      nets.emplace_back(std::atoi(std::string(net.substr(0, colon)).c_str()),
                        std::string(net.substr(colon + 1)));
    } else if (arg.starts_with(kSerial) && arg.find(':') != std::string_view::npos) {
      const std::string_view pair = arg.substr(kSerial.size());
      const size_t colon = pair.find(':');
      serial_map.emplace_back(std::string(pair.substr(0, colon)),
                              std::string(pair.substr(colon + 1)));
    } else if (arg.starts_with(kAlarmUser) && arg.find(':') != std::string_view::npos) {
      const std::string_view pair = arg.substr(kAlarmUser.size());
      const size_t colon = pair.find(':');
      alarm_user = {std::string(pair.substr(0, colon)), std::string(pair.substr(colon + 1))};
    } else if (arg.starts_with(kResource) && arg.find(':') != std::string_view::npos) {
      const std::string_view pair = arg.substr(kResource.size());
      const size_t colon = pair.find(':');
      resources.emplace_back(std::atoi(std::string(pair.substr(0, colon)).c_str()),
                             std::string(pair.substr(colon + 1)));
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: browser_station_runner [--synoptic] [--sprites] [--status] [--events] "
                 "[--graphs] [--transfer-law] [--resource-actor=PATH] "
                 "[--analog-point=NAME] [--resource=CLASS:NAME]... [--flash-file=NAME:PATH]... "
                 "[--alarm-user=NAME:PASSWORD] "
                 "NODE SCRIPT [ARGS...]\n");
    return 2;
  }
  using station_system::TStationDir;
  using station_system::TStationProcess;
  TStationDir dir;
  if (dir.Dir().empty() || !dir.WriteConfig("Browser test station")) {
    std::fprintf(stderr, "browser_station_runner: cannot prepare the station directory\n");
    return 1;
  }
  for (const auto& [name, path] : flash_files) {
    std::string bytes;
    bool stored = HostReadFileText(path, bytes, 1 << 20);
    if (stored) {
      bool written = false;
      stored = dir.WithStore([&, &file = name](TNodFlashDisk& store) {
        TBuffer buffer;
        buffer.AppendStr(bytes);
        written = store.WriteFile(file, &buffer) && store.DrainAgents();
      }) && written;
    }
    if (!stored) {
      std::fprintf(stderr, "browser_station_runner: cannot store %s\n", name.c_str());
      return 1;
    }
  }
  // Every change to the stored tree in one pass: each pass builds the whole
  // station and saves its image, which under the sanitizers costs seconds.
  // The edits run in this order, a later one finding what an earlier made.
  std::vector<std::pair<const char*, std::function<bool(TNodRoot&)>>> edits;
  if (!analog_point.empty()) {
    edits.emplace_back("the analog point", [&](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      return folder != nullptr &&
             folder->AddChild(TNodRessAnalog::StaticClass(), analog_point, true) != nullptr;
    });
  }
  if (!resources.empty()) {
    edits.emplace_back("the resources", [&](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      if (folder == nullptr) return false;
      for (const auto& [id, name] : resources) {
        // "PARENT/NAME" places it under a resource added before.
        TNod* parent = folder;
        std::string_view leaf = name;
        if (const size_t slash = leaf.find('/'); slash != std::string_view::npos) {
          parent = folder->ChildByName(leaf.substr(0, slash));
          leaf = leaf.substr(slash + 1);
        }
        if (parent == nullptr || parent->AddChild(NodClassByID(id), leaf, true) == nullptr)
          return false;
      }
      return true;
    });
  }
  if (!nets.empty()) {
    edits.emplace_back("the networks", [&](TNodRoot& root) {
      TNod* hard = root.FindByPath(":Net");
      if (hard == nullptr) return false;
      for (const auto& [id, name] : nets) {
        if (hard->AddChild(NodClassByID(id), name, true) == nullptr) return false;
      }
      return true;
    });
  }
  if (synoptic) edits.emplace_back("the synoptic page", &AddSynopticFixture);
  if (sprites) edits.emplace_back("the sprites' resources", &AddSpriteFixture);
  if (status_pages) edits.emplace_back("the status fixture", &AddStatusFixture);
  if (events) edits.emplace_back("the event list fixture", &AddEventListFixture);
  if (!alarm_user.first.empty()) {
    edits.emplace_back("the alarm user", [&](TNodRoot& root) {
      return AddAlarmUser(root, alarm_user.first, alarm_user.second);
    });
  }
  if (transfer_law) edits.emplace_back("the transfer law fixture", &AddTransferLawFixture);
  if (!resource_actor.empty()) {
    edits.emplace_back("the resource actor", [&](TNodRoot& root) {
      return AddResourceActorFixture(root, resource_actor);
    });
  }
  if (graphs) edits.emplace_back("the graphs fixture", &station_system::AddGraphsTree);
  const char* failed_edit = nullptr;
  if (!edits.empty() && !station_system::EditSavedTree(dir, [&](TNodRoot& root) {
        for (const auto& [what, edit] : edits) {
          if (!edit(root)) {
            failed_edit = what;
            return false;
          }
        }
        return true;
      })) {
    std::fprintf(stderr, "browser_station_runner: cannot add %s\n",
                 failed_edit != nullptr ? failed_edit : "to the stored tree");
    return 1;
  }
  if (graphs && !station_system::StoreGraphTraces(dir)) {
    std::fprintf(stderr, "browser_station_runner: cannot store the graphs' traces\n");
    return 1;
  }
  if (!serial_map.empty()) {
    std::string ini = "[COM]\n";
    for (const auto& [port, name] : serial_map) ini += port + "=" + dir.Dir() + "/" + name + "\n";
    if (!HostForceDirs(dir.ParamDir()) ||
        !HostWriteFileAtomic(dir.ParamDir() + "brixy-Data-PC.INI", ini.data(), ini.size())) {
      std::fprintf(stderr, "browser_station_runner: cannot write the serial map\n");
      return 1;
    }
  }
  TStationProcess station(dir);
  if (!station.WaitReady(std::chrono::seconds(60))) {
    std::fprintf(stderr,
                 "browser_station_runner: the station did not listen on its ports\n%s\n%s\n",
                 station.Output().c_str(), station.Errors().c_str());
    return 1;
  }
  setenv("BRIXY_HTTP_PORT", std::to_string(dir.HttpPort()).c_str(), 1);
  setenv("BRIXY_STATION_DIR", dir.Dir().c_str(), 1);
  const int status = RunScript(std::vector<std::string>(argv + 1, argv + argc));
  const bool still_running = station.Running();
  station.Kill();
  if (status != 0 && status != 77) {
    std::fprintf(stderr, "--- station output ---\n%s\n--- station errors ---\n%s\n",
                 station.Output().c_str(), station.Errors().c_str());
  }
  if (!still_running && status == 0) {
    std::fprintf(stderr, "browser_station_runner: the station ended during the test\n");
    return 1;
  }
  return status;
}
