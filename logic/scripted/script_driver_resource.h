// The script-driver resource TNodRessScriptDriver (class id 312): a script
// resource whose task talks over a link.
//
// Its "Connexion" alias (property 41) names a connection whose session
// speaks the script-driver protocol (5). That session hands the received
// bytes to ReceiveData, which moves them into the receive buffer as far as
// it has room (the rest waits in the link), and asks TransmitData on every
// tick for what to send: the transmit buffer, which the task fills. The task
// sees both buffers through its channel context (RxLine, TxString, ...), and
// ends the link with Disconnect.
//
// Buffers exist from start to stop; their sizes (RxSize, TxSize, clamped
// 100..16,777,216) and the reception screening (RxStrip: 1 lets only TAB,
// CR and 32..255 through) rebuild them when changed.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/lib/buffer.h"
#include "links/core/console_drivers.h"
#include "logic/scripted/diy_resource.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexion;

class TNodRessScriptDriver : public TNodRessScript, public TScriptDriverPort {
  BRIXY_NOD_CLASS(TNodRessScriptDriver)

 public:
  // Boolean, class id 312, icon 410204, label "Script Driver".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // TScriptDriverPort
  TComResult ReceiveData(TBuffer& buffer) override;
  bool TransmitData(TBuffer*& buffer) override;

  // Frees both buffers and makes them anew with the current sizes; the task
  // gets them.
  void RebuildBuffers();
  void FreeBuffers();

  TBuffer* RxBuffer() const { return rx_.get(); }
  TBuffer* TxBuffer() const { return tx_.get(); }
  int32_t RxSize() const { return rx_size_; }
  int32_t TxSize() const { return tx_size_; }
  int8_t RxStrip() const { return rx_strip_; }
  // The connection the alias leads to; nil when none.
  TNodConnexion* Connexion() const;
  TNodAlias* ConnexionAlias() const { return alias_; }

 protected:
  TNodRessScriptDriver() = default;
  // The session called in less than 3 s ago.
  bool LinkActive() const;
  void StampTransfer();
  // The task's connected flag, as the next step sees it.
  void UpdateConnected();
  uint8_t LineEnd() const { return rx_strip_ == 1 ? 13 : 0; }

  std::unique_ptr<TBuffer> rx_;
  std::unique_ptr<TBuffer> tx_;

 private:
  int32_t rx_size_ = 1000;
  int32_t tx_size_ = 200;
  int8_t rx_strip_ = 0;
  bool transferred_ = false;  // the session called in at least once
  int32_t last_transfer_ = 0;
  TNodAlias* alias_ = nullptr;
  static const TPropTable<TNodRessScriptDriver>& Props();
};
