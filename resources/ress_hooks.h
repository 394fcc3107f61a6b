// What resources need from the layers built above them: the function blocks
// of a resource's FNCT folder and its trace blocks (logic engine, trends),
// the synoptic view and sprite of a resource (synoptic views), the
// point-exchange object and the record table (server services), and the
// singletons the resource folder keeps (status-grid preferences, the VEP
// customer and the share resource).
//
// Each is a class reference or an operation that its layer fills in when it
// starts. An empty entry means that the service is not there, and the
// resource then behaves as a station without it: no class, no child is
// made; no operation, nothing happens. So the structure of a resource never
// holds a child of a class that does not exist yet.
//
// One process-wide set, behind RessHooks(); tests reset it to {}.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TNod;
class TNodClass;
class TNodRess;

// What an analog sprite shows (the arguments of SpriteShowAnalog).
struct TRessAnalogShow {
  int IntegerDigits = 0;
  int Decimals = 0;
  uint8_t ThresholdState = 0;
  std::string_view Unit;
  bool Forced = false;
  double Low = 0;   // thresholds
  double High = 0;
  double Hysteresis = 0;
  double RangeMax = 0;
  double RangeMin = 0;
  double Value = 0;
};

struct TRessHooks {
  // ---- Function blocks (the FNCT folder)
  // The block class; its instances in the FNCT folder compute, in child
  // order, at the start of each resource cycle.
  const TNodClass* fnct_class = nullptr;
  std::function<void(TNod* block)> fnct_compute;
  // The trace block class, its save and its own VumNet number.
  const TNodClass* trace_class = nullptr;
  std::function<void(TNod* trace)> save_trace;
  std::function<void(TNod* trace, int16_t number)> set_trace_number;

  // ---- Synoptic views
  // The class of a resource's "View" child (property 1).
  const TNodClass* view_class = nullptr;
  // Sprite classes of digital, analog and text points; nil: no sprite.
  const TNodClass* sprite_bool = nullptr;
  const TNodClass* sprite_analog = nullptr;
  const TNodClass* sprite_text = nullptr;
  std::function<void(TNod* sprite, bool value, std::string_view false_text,
                     std::string_view true_text, bool forced)>
      show_bool;
  std::function<void(TNod* sprite, const TRessAnalogShow& show)> show_analog;
  std::function<void(TNod* sprite, std::string_view text, bool forced)> show_string;

  // ---- Point-exchange objects ("PT")
  // Their base class: a class given by PTClass is made only when it derives
  // from it.
  const TNodClass* ptc_base = nullptr;
  std::function<void(TNod* ptc)> ptc_mark_changed;
  std::function<void(TNod* ptc)> ptc_forget_sent;
  // Raises the object's last-event mark to the time (never lowers it).
  std::function<void(TNod* ptc, uint32_t time)> ptc_note_event;
  // The state image takes the command kind, witness, fault and status text.
  std::function<void(TNod* ptc, uint8_t command_kind, bool witness, bool fault,
                     std::string_view status)>
      ptc_update_state;
  std::function<void(TNod* ptc, std::string_view true_text, std::string_view false_text)>
      ptc_configure_digital;
  std::function<void(TNod* ptc, int32_t unit_code, std::string_view unit, int decimals,
                     double max, double min)>
      ptc_configure_analog;
  std::function<void(TNod* ptc, int32_t length)> ptc_configure_text;
  std::function<void(TNod* ptc, uint8_t command_kind, bool value)> ptc_push_digital;
  std::function<void(TNod* ptc, uint8_t command_kind, double value)> ptc_push_analog;
  std::function<void(TNod* ptc, uint8_t command_kind, std::string_view text)> ptc_push_text;

  // ---- Record tables ("VCA")
  // The default record-table class of every resource.
  const TNodClass* vca_class = nullptr;
  // Links a record table to its resource (with option bit 12 of the
  // resource).
  std::function<void(TNod* vca, TNodRess* resource, bool option12)> vca_link;
  std::function<void(TNod* vca)> vca_reset_transfer;
  std::function<void(TNod* vca)> vca_reset_counters;

  // ---- Resource folder
  // Property 1 "PrefGRS": the status grid's saved preferences.
  const TNodClass* prefgrs_class = nullptr;
  // The children "RVEPCust" and "bShare".
  const TNodClass* vep_customer_class = nullptr;
  const TNodClass* bshare_class = nullptr;
  // Remote telegestion sites (the sites of a status selection).
  const TNodClass* site_tele_class = nullptr;
  // A site's caption as compared with a peer's identity (default: its
  // caption).
  std::function<std::string(TNod* site)> site_caption;
};

TRessHooks& RessHooks();
