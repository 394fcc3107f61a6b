// TEnergyNodeHost: what an energy node asks of the device that measures its
// circuit (its parent). A device class derives from it beside its node
// class; a node under any other parent publishes what it receives, takes no
// range for its instant values and shows the plain icons.
#pragma once

class TNodRessNEM;

class TEnergyNodeHost {
 public:
  virtual ~TEnergyNodeHost() = default;

  // The column of the range table for the node (EnergyChannelRange): 0..4
  // for a current sensor of types 1..5, 5..7 for the meter's loop types
  // 0..2; -1 when the node has none.
  virtual int EnergyRangeColumn(const TNodRessNEM& node) const = 0;
  // A three-phase circuit wired with 3 wires (delta).
  virtual bool EnergyDeltaWiring() const { return false; }
  // The meter on the field bus: presets are slots of its measuring group,
  // titles are its labels.
  virtual bool EnergyIsMeter() const { return false; }
  // True while the device hands the node a title it read from the module
  // (no label to send back).
  virtual bool EnergyLabelsFromDevice() const { return false; }
  // The node's title changed (the meter sends its labels).
  virtual void EnergyLabelsChanged() {}
  // A preset was confirmed on the node (the meter sends its presets).
  virtual void EnergyPresetsChanged() {}
};
