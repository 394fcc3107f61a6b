// Two station processes joined by the scripted Hayes modem
// (tests/peers/hayes_modem.py): the near station has the modem network on
// the simulator's line; the far station answers on its COM5, the end of a
// socat pty pair the simulator bridges its data leg to after CONNECT.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace station_system {

class TModemStations {
 public:
  using TPrepare = std::function<bool(TNodRoot&)>;

  // Starts the line, the simulator (with its own arguments besides the
  // bridge), both stations' directories prepared by their edits, the far
  // station and then the near one, each once it listens (the near one on
  // near_ports too). Prepared() and Ready() say how far it went.
  void Start(std::vector<std::string> modem_args, const std::string& near_name,
             const std::string& far_name, const TPrepare& prepare_near,
             const TPrepare& prepare_far, const std::set<uint16_t>& near_ports = {}) {
    if (!line_.Start()) return;
    modem_args.insert(modem_args.begin(), {"--bridge", line_.A()});
    if (!modem_.Start(PEERS_DIR, std::move(modem_args))) return;
    prepared_ = near_dir_.WriteConfig(near_name) && far_dir_.WriteConfig(far_name) &&
                EditSavedTree(far_dir_, prepare_far) && EditSavedTree(near_dir_, prepare_near);
    if (!prepared_) return;
    std::ofstream(far_dir_.ParamDir() + "brixy-Data-PC.INI") << "[COM]\nCOM5=" << line_.B() << "\n";
    far_ = std::make_unique<TStationProcess>(far_dir_);
    ready_ = far_->WaitListening(far_dir_.Ports());
    if (!ready_) return;
    near_ = std::make_unique<TStationProcess>(near_dir_);
    std::set<uint16_t> wanted = near_dir_.Ports();
    wanted.insert(near_ports.begin(), near_ports.end());
    ready_ = near_->WaitListening(wanted);
  }
  ~TModemStations() {
    for (TStationProcess* s : {near_.get(), far_.get()}) {
      if (s != nullptr) s->Kill();
    }
  }

  bool Prepared() const { return prepared_; }
  bool Ready() const { return ready_; }
  // Why it is not ready: the simulator's failure and both stations' state.
  std::string Failure() const {
    return modem_.Failure() + "\n" + (far_ ? Describe(*far_) : "") + "\n" +
           (near_ ? Describe(*near_) : "");
  }

  TModemSim& Modem() { return modem_; }
  TStationDir& NearDir() { return near_dir_; }
  TStationDir& FarDir() { return far_dir_; }
  TStationProcess* Near() { return near_.get(); }
  TStationProcess* Far() { return far_.get(); }

 private:
  TPtyPair line_;
  TModemSim modem_;
  TStationDir near_dir_;
  TStationDir far_dir_;
  std::unique_ptr<TStationProcess> far_;
  std::unique_ptr<TStationProcess> near_;
  bool prepared_ = false;
  bool ready_ = false;
};

}  // namespace station_system
