// Script variables (TMathArg family): the variables that a script declares
// (VAR, ARG, IN, OUT) and that its formulas read by name.
//
// The variables of one script form one chain (TObjQueue) whose head the
// script keeps. A variable links itself at the end of that chain when it is
// made and unlinks itself when it is freed; the script frees its variables
// (FreeMathArgs). A BLOB variable owns its buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/obj_queue.h"
#include "logic/formula/eval_value.h"

class TBuffer;
class TEvalScript;

// Declaration kinds.
enum : uint8_t {
  kMathDeclVar = 0,
  kMathDeclArg = 1,
  kMathDeclIn = 2,
  kMathDeclOut = 3,
};

// Variable kinds (TMathArg::ArgKind); also the type codes of a declaration
// (Digital 1, Analog 2, String 3, Blob 4).
enum : uint8_t {
  kMathBase = 0,
  kMathDigital = 1,
  kMathAnalog = 2,
  kMathString = 3,
  kMathBLOB = 4,
};

class TMathArg : public TObjQueue {
 public:
  ~TMathArg() override;
  TMathArg(const TMathArg&) = delete;
  TMathArg& operator=(const TMathArg&) = delete;

  TEvalScript* Script() const { return script_; }
  std::string_view Name() const { return name_; }
  uint8_t DeclKind() const { return decl_kind_; }
  TMathArg* NextVar() const { return static_cast<TMathArg*>(Next()); }

  virtual uint8_t ArgKind() const { return kMathBase; }
  // ArgKind without a virtual call (formulas read variables on every
  // evaluation).
  uint8_t Kind() const { return kind_; }
  virtual void SetBool(bool b) { (void)b; }
  virtual bool GetBool() const { return false; }
  virtual void SetFloat(double x) { (void)x; }
  virtual double GetFloat() const { return 0.0; }
  virtual void SetText(std::string_view s) { (void)s; }
  // Into out (cut at 255 characters).
  virtual void GetText(TShortText& out) const { out.Clear(); }
  // Digital, analog, string: SetText of the buffer's first 255 bytes (empty
  // for nil); BLOB: appends the buffer's content.
  virtual void SetBLOB(const TBuffer* buffer);
  // A new buffer that belongs to the caller; nil for the base, for an empty
  // string and an empty BLOB.
  virtual std::unique_ptr<TBuffer> GetBLOB() const;

  std::string GetTextString() const;

 protected:
  // Links itself at the end of chain.
  TMathArg(TEvalScript* script, TMathArg*& chain, std::string_view name, uint8_t decl_kind);

 private:
  TEvalScript* script_;
  TMathArg** chain_;
  std::string name_;  // at most 19 characters
  uint8_t decl_kind_;
  uint8_t kind_ = kMathBase;  // set by CreateMathArg

  friend TMathArg* CreateMathArg(uint8_t, TEvalScript*, TMathArg*&, std::string_view, uint8_t,
                                 std::string_view);
};

class TMathArgDigital : public TMathArg {
 public:
  uint8_t ArgKind() const override { return kMathDigital; }
  void SetBool(bool b) override { value_ = b; }
  bool GetBool() const override { return value_; }
  void SetFloat(double x) override;
  double GetFloat() const override { return value_ ? 1.0 : 0.0; }
  void SetText(std::string_view s) override;
  void GetText(TShortText& out) const override;
  bool Value() const { return value_; }

 protected:
  using TMathArg::TMathArg;
  friend TMathArg* CreateMathArg(uint8_t, TEvalScript*, TMathArg*&, std::string_view, uint8_t,
                                 std::string_view);

 private:
  bool value_ = false;
};

class TMathArgAnalog : public TMathArg {
 public:
  uint8_t ArgKind() const override { return kMathAnalog; }
  void SetBool(bool b) override { value_ = b ? 1.0 : 0.0; }
  bool GetBool() const override;
  void SetFloat(double x) override { value_ = x; }
  double GetFloat() const override { return value_; }
  void SetText(std::string_view s) override;
  void GetText(TShortText& out) const override;
  double Value() const { return value_; }
  // Where the value lives while the variable does (formulas read it there).
  const double* ValueAddress() const { return &value_; }

 protected:
  using TMathArg::TMathArg;
  friend TMathArg* CreateMathArg(uint8_t, TEvalScript*, TMathArg*&, std::string_view, uint8_t,
                                 std::string_view);

 private:
  double value_ = 0.0;
};

class TMathArgString : public TMathArg {
 public:
  uint8_t ArgKind() const override { return kMathString; }
  void SetBool(bool b) override;
  bool GetBool() const override;
  void SetFloat(double x) override;
  double GetFloat() const override;
  void SetText(std::string_view s) override { value_.Assign(s); }
  void GetText(TShortText& out) const override { out.CopyFrom(value_); }
  std::unique_ptr<TBuffer> GetBLOB() const override;
  std::string_view Value() const { return value_.View(); }

 protected:
  using TMathArg::TMathArg;
  friend TMathArg* CreateMathArg(uint8_t, TEvalScript*, TMathArg*&, std::string_view, uint8_t,
                                 std::string_view);

 private:
  TShortText value_;
};

class TMathArgBLOB : public TMathArg {
 public:
  ~TMathArgBLOB() override;
  uint8_t ArgKind() const override { return kMathBLOB; }
  void SetBool(bool b) override;
  bool GetBool() const override;
  void SetFloat(double x) override;
  double GetFloat() const override;
  void SetText(std::string_view s) override;
  void GetText(TShortText& out) const override;
  void SetBLOB(const TBuffer* buffer) override;
  std::unique_ptr<TBuffer> GetBLOB() const override;
  // The variable's own buffer (growth step 1024).
  TBuffer* Buffer() const { return buffer_.get(); }

 protected:
  TMathArgBLOB(TEvalScript* script, TMathArg*& chain, std::string_view name, uint8_t decl_kind);
  friend TMathArg* CreateMathArg(uint8_t, TEvalScript*, TMathArg*&, std::string_view, uint8_t,
                                 std::string_view);

 private:
  std::unique_ptr<TBuffer> buffer_;
};

// Makes a variable of that type (kMathDigital, kMathAnalog, kMathBLOB; any
// other type a string) at the end of chain, named name (cut to 19
// characters), with the initial value SetText(initial). The chain owns it.
TMathArg* CreateMathArg(uint8_t type, TEvalScript* script, TMathArg*& chain, std::string_view name,
                        uint8_t decl_kind, std::string_view initial);
// Frees every variable of the chain; chain becomes nil.
void FreeMathArgs(TMathArg*& chain);
// The variable of that name along the chain from first, ASCII letters
// compared without case; nil when none.
TMathArg* FindMathArg(TMathArg* first, std::string_view name);
// Digital kind 4, analog kind 5, string kind 6; a BLOB variable (reached
// only through the BLOB functions) gives the error record code 1.
void MathArgValue(const TMathArg& var, TEvalArg& out);
// Bumped whenever a variable is made or freed: a cached lookup stays good
// while it is unchanged.
namespace math_arg_detail {
inline uint64_t epoch = 0;
}
inline uint64_t MathArgEpoch() { return math_arg_detail::epoch; }
