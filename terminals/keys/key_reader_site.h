// TNodRessKeyReaderSite: the field-bus site of a key reader module
// (catalogue entries 20 to 27). Besides the module's input and output
// points it carries the reader resource "Reader" below it and places the
// reader's part in its frames (key_reader_link.h): the flags and
// configuration bytes after the points of each poll, the status and key
// data after the points of each answer, and, between two polls, a fallback
// read (frame type 10, answered with the entry) or write (type 11,
// answered with a status: 1 done, 6 busy).
//
// The site has a class id of its own, so that a structure file brings it
// back as itself, with its reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_site.h"

class TNodRessEBKeyReader;

inline constexpr int32_t kClassIdKeyReaderSite = 3004;
inline constexpr uint8_t kKelBusFallbackRead = 10;
inline constexpr uint8_t kKelBusFallbackWrite = 11;

class TNodRessKeyReaderSite : public TNodRessKelBusSite {
  BRIXY_NOD_CLASS(TNodRessKeyReaderSite)

 public:
  static void Describe(TNodDescriptor& d);
  void Cycle() override;
  void DecodeAnswer(std::string_view frame, size_t end, size_t& position) override;
  void AppendReadRequest(std::string& request) override;
  void BuildPoints() override;
  void BuildSpecialRequest(std::string& request) override;
  void ApplyStatus(std::string_view frame) override;

  TNodRessEBKeyReader* Reader() const;

 protected:
  TNodRessKeyReaderSite() = default;

 private:
  bool awaiting_ack_ = false;
};

// Registers the site class for the key reader entries of the catalogue.
void RegisterKeyReaderSite();
