// TNodNet: the node of one link medium (a serial port, a modem line, the
// host's TCP/IP, the station's own stack, the field bus). Its own Boolean
// value is its on/off switch.
//
// A network owns the channels (TCv) open on its medium: it configures the
// medium when switched, sweeps and ticks its channels on every scheduler
// pass, opens sessions for its connection nodes (Connect) and keeps the trace
// ring of the medium. The medium-specific networks fill the virtual
// operations.
//
// The sweep is re-entrant: a tick may close channels (its own or others) or
// run a nested sweep through a Connect; the walk takes each successor first,
// restarts from the head when a closed channel left the chain or a nested
// sweep ran, so a channel ahead of a closed one may be ticked twice in one
// pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "kernel/lib/link_params.h"
#include "links/core/net_monitor.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TCv;
class TNetSocket;
class TNodConnexion;

// Network status (NetStatus).
enum : uint8_t {
  kNetStop = 0,
  kNetStart = 1,
  kNetRun = 2,
};

// Media kinds (TNodNet::MediaKind).
enum : uint8_t {
  kMediaUndef = 0,
  kMediaCom = 1,
  kMediaRtc = 2,
  kMediaGsm = 3,
  kMediaSms = 4,
  kMediaLan = 5,
  kMediaGprs = 6,
  kMedia3G = 7,
  kMedia4G = 8,
};

// Property numbers of a network.
enum : int32_t {
  kNetPropStatus = 1,
  kNetPropError = 2,
  kNetPropTitle = 3,
  kNetPropInfo = 4,
  kNetPropReport = 5,
  kNetPropMonitor = 6,
  kNetPropMonitorExport = 7,
};

class TNodNet : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodNet)

 public:
  // A network's own trace handler: called with every trace line.
  using TTraceHandler = void (*)(void* data, TNodNet* net, uint8_t kind, TNod* connection,
                                 int32_t channel, std::string_view text);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  bool IsIdle() const override { return !Value(); }

  // ---- Virtual operations ------------------------------------------------

  // Frees the trace ring and, while Monitor is on, makes a new empty one.
  virtual void UpdateMonitor();
  // Opens (on) or closes the medium; status and error start at 0.
  virtual void ConfigureLink(bool on, uint8_t& status, TComResult& error);
  virtual void TickHook() {}
  // A channel for a link-parameter record; nil in the base.
  virtual TCv* CreateCv(const TCnxRequest& record);
  // Opens a session: kComOk opened, kComWait wait, kComDisabled switched off
  // or stopped, NetError, kComErrorMedia no channel, else the channel's
  // answer.
  virtual TComResult Connect(TNod* connection, const TCnxRequest& record);
  // Closes every channel; kComOk and kComEnd become kComAbort.
  virtual void CloseAll(TComResult reason);
  // The connection child of that name, made with the connection class when
  // missing (an empty name gives "Cnx_1", "Cnx_2", ...); nil when the child
  // is not a connection.
  virtual TNodConnexion* FindConnexion(std::string_view name);
  virtual uint8_t MediaKind() const { return kMediaUndef; }
  virtual std::string StatusText() { return {}; }
  // NetStatus text, ", " and NetError text.
  virtual std::string StatusErrorText() const;
  virtual uint32_t PictureId() const { return picture_; }

  // ---- Operations --------------------------------------------------------

  // Switch work: scheduled, channels closed when off, ring, medium.
  void Configure(bool on);
  // The channel sweep (see the file comment).
  void Sweep();
  // A trace line of the network (channel number 0 for its own lines).
  void Trace(uint8_t kind, std::string_view text, TNod* connection, int32_t channel);
  // A reset: off for 5 s, then on again.
  void RequestReset();
  void SetStatusValue(uint8_t status);
  void SetErrorValue(TComResult code);

  uint8_t NetStatus() const { return net_status_; }
  TComResult NetError() const { return ComResultOf(net_error_); }
  const std::string& Title() const { return title_; }
  bool Monitor() const { return monitor_; }
  void SetMonitor(bool on);
  TNetMonitor* TraceRing() const { return ring_.get(); }
  TCv* FirstCv() const { return first_cv_; }
  int32_t CvCount() const;
  TNetSocket* LastSession() const { return last_session_; }
  TNetSocket* Requester() const { return requester_; }
  bool ResetPending() const { return reset_pending_; }
  const TNodClass& ConnexionClass() const { return *connection_class_; }
  void SetTraceHandler(TTraceHandler handler, void* data) {
    trace_handler_ = handler;
    trace_data_ = data;
  }
  // The channel report: a header line and one line per channel.
  std::string ChannelReport() const;

 protected:
  TNodNet() = default;
  ~TNodNet() override;
  void SetPicture(uint32_t id) { picture_ = id; }
  void SetConnexionClass(const TNodClass& cls) { connection_class_ = &cls; }

 private:
  friend class TCv;
  friend class TNetSocket;

  void ServeReset();

  uint8_t walk_ = 0;
  uint8_t reconfigure_ = 0;
  TNetSocket* requester_ = nullptr;
  TCv* first_cv_ = nullptr;
  uint8_t net_status_ = kNetStop;
  uint8_t net_error_ = 0;
  std::string title_;
  TNetSocket* last_session_ = nullptr;
  bool reset_pending_ = false;
  int32_t reset_time_ = 0;
  uint32_t picture_ = 0;
  const TNodClass* connection_class_ = &TNod::StaticClass();
  TTraceHandler trace_handler_ = nullptr;
  void* trace_data_ = nullptr;
  bool monitor_ = false;
  std::unique_ptr<TNetMonitor> ring_;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodNet>& Props();
};
