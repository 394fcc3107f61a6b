// The hardware node: child 1 "Net" of the root, under which the station's
// storage and links hang.
//
// TNodHard is the base: the structure file's name, the "NextID" and
// "Monitor" properties, the process-wide hardware node. TNodHard_Win, the PC
// form, makes the children in its create action: the flash store
// "FlashDisk" (which loads the flash image at once and is handed to the
// board host), the TCP/IP stack "TCPIP", the LAN "LAN" with its standard
// connections (switched on), the "COM1Std" switch and the serial link on
// COM1: a plain serial network "COM1" or the field-bus master "KelBUS".
// TNodHardBrixIO is this station's class (view level 3, its picture, the
// process node). TNodHardSystem is the System node's read-only platform
// property.
//
// Children whose classes come with later subsystems (the TCP/IP stack, the
// serial and field-bus networks, the flash store's pages) are made with the
// class registered for them (standard_classes.h); until then a folder of
// the same name stands there, keeping the class id its real class has, so
// that structure files keep their shape.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/result_codes.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

class TNodFlashDisk;
class TNodNet;

// Property and child indexes of the hardware node.
enum : int32_t {
  kHardPropNextID = 1,
  kHardPropMonitor = 2,
  kHardPropCom1Std = 4,
  kHardChildFlashDisk = 5,
  kHardChildTcpIp = 6,
  kHardChildLan = 7,
  kHardChildSerial = 8,
};

inline constexpr int32_t kClassIdHard = 7;
inline constexpr uint32_t kIconHard = 2825;
inline constexpr uint32_t kPictureBrixIO = 3694932;
inline constexpr std::string_view kDefaultStructureFileName = "Structure.VZ4";
inline constexpr std::string_view kSerialLinkText = "COM1|9600|None|8|1";
inline constexpr std::string_view kFieldBusLinkText = "COM1|96000";
// The link-text property of a network.
inline constexpr int32_t kNetPropLinkText = 9;

class TNodHard : public TNodFolder {
  BRIXY_NOD_CLASS(TNodHard)

 public:
  // Long, class id 7, picture 2825, label "Network".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The "Add a Network" form and the tree of links (hard_node_page.cpp).
  std::string HtmlTreePage(THTMLBuffer& page) override;

  // ---- virtual operations ----------------------------------------------
  virtual void BuildSerialLink() {}
  virtual void AfterChildren() {}
  virtual uint32_t Picture() const { return 0; }
  virtual void CreateProcess(TNod* root) { (void)root; }
  virtual std::string PlatformText() const { return "?"; }

  // ---- operations --------------------------------------------------------
  // Gives the port to the LAN's "HTTP" connection (switched off, port set,
  // switched on and started); false for port 0 or without the LAN.
  bool SetHttpPort(uint16_t port);
  // The port of the first HTTP server connection (modes 2 to 4) of the TCP
  // networks below the node; 0 without one.
  uint16_t HttpServerPort() const;
  // The HTTP server connection's error while it does not listen (its port
  // busy, or a right missing); kComOk while it listens or when there is none.
  TComResult HttpServerFault() const;
  // There is an HTTP server connection and it is switched on.
  bool HttpServerOn() const;
  // The HTTP server connection holds its port and listens.
  bool HttpServerListening() const;

  // The structure file's name, kept by the hardware object (THard).
  const std::string& StructureFileName() const;
  void SetStructureFileName(std::string_view name);
  bool SerialMode() const { return serial_mode_; }
  TNodFlashDisk* FlashStore() const { return flash_; }
  TNodNet* Lan() const { return lan_; }
  TNod* SerialLink() const;

 protected:
  TNodHard() = default;

  bool serial_mode_ = false;
  TNodFlashDisk* flash_ = nullptr;
  TNodNet* lan_ = nullptr;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodHard>& Props();
};

class TNodHard_Win : public TNodHard {
  BRIXY_NOD_CLASS(TNodHard_Win)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void BuildSerialLink() override;
  std::string PlatformText() const override { return "PC Windows"; }

 protected:
  TNodHard_Win() = default;

 private:
  static const TPropTable<TNodHard_Win>& Props();
};

class TNodHardBrixIO : public TNodHard_Win {
  BRIXY_NOD_CLASS(TNodHardBrixIO)

 public:
  int8_t ViewLevel() const override { return 3; }
  uint32_t Picture() const override { return kPictureBrixIO; }
  // Frees the root's process node when there is one, declares child 4
  // "brix" anew and starts it when the root is started already.
  void CreateProcess(TNod* root) override;

 protected:
  TNodHardBrixIO() = default;
};

// Property 13 of the System node: the platform text of the hardware node,
// read-only.
class TNodHardSystem : public TNodPropVirtualString {
  BRIXY_NOD_CLASS(TNodHardSystem)

 public:
  void Action(int action) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  std::string GetCaption() const override;

 protected:
  TNodHardSystem() = default;
};

// The process-wide hardware node (the first one made), nil when none.
TNodHard* HardNode();

// The host's network parameters as the TCP/IP stack takes them.
struct TNetworkParamsRecord {
  std::string HostName;
  std::vector<std::string> DnsServers;  // at most 16 characters each
};
// 0 when filled; the host's error number otherwise (nothing filled).
int32_t GetHostNetworkParams(TNetworkParamsRecord& record);

// Makes the hardware node's classes known: TNodHardSystem as the System
// node's platform property.
void RegisterHardNodeClasses();
