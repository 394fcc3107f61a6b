// TNodPropFormula: the formula property. Its value is the formula text; it
// owns the compiled TEval, whose owner node is the property itself ("." is
// the property, ".." the node that holds it), with the functions of
// contexts 1 and 2.
//
// A write of the text (by a page, a script, or the structure-file loader,
// which writes every stored value again) compiles the formula once and runs
// a trial evaluation that only sets the error flag: in a trial every
// function that acts (deletes, writes, copies, starts or sets something) and
// every routine call gives its default without acting, so writing a formula
// or loading a structure file never changes the tree, the files or the
// links, nor starts a program. The formula acts only when its holder asks
// for its value (EvalBoolean, EvalDouble, EvalText).
//
// Its page is a frameset: the editor (argument 1), the live result
// (argument 2) and a side panel with the functions and the public variables
// that can be typed in (argument 3). The result frame shows the trial value:
// looking at a page never makes a formula act.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logic/formula/eval.h"
#include "tree/core/node.h"

// Result kinds (set by the block that owns the property).
// The result frame shows a text for any other kind.
enum : uint8_t {
  kFormulaResultNone = 0,
  kFormulaResultBoolean = 1,
  kFormulaResultNumber = 2,
  kFormulaResultText = 3,
};

// Page arguments.
enum : int32_t {
  kFormulaPageFrameset = 0,
  kFormulaPageEditor = 1,
  kFormulaPageResult = 2,
  kFormulaPageSidePanel = 3,
};

// The class label shown in page titles.
inline constexpr std::string_view kFormulaClassLabel = "Formula";

class TNodPropFormula : public TNodPropVirtual {
  BRIXY_NOD_CLASS(TNodPropFormula)

 public:
  // Value type String, class id 16.
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // The formula text; the empty text without evaluator.
  bool GetValue(TVODRecord& rec) override;
  // Compiles the text, runs the trial evaluation and sets the error flag;
  // announces a changed text. True.
  bool SetValue(const TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  // A formula property that its holder does not name (one loaded or
  // inserted below a node that does not declare it) keeps the name it was
  // made with, so that it is found and saved again.
  TNodName GetName() const override;
  void SetName(std::string_view name) override;
  std::string GetCaption() const override;

  // Evaluate (no argument chain, no script) and set the error flag; without
  // evaluator false, 0 or "" with the error flag set. The holder's own
  // calls run the formula in full; pass kEvalTrial for a look that acts on
  // nothing.
  bool EvalBoolean(uint8_t flags = 0);
  double EvalDouble(uint8_t flags = 0);
  std::string EvalText(uint8_t flags = 0);

  std::string Formula() const;
  TEval* Evaluator() const { return eval_.get(); }
  bool ErrorFlag() const { return error_; }
  uint8_t ResultKind() const { return result_kind_; }
  void SetResultKind(uint8_t kind) { result_kind_ = kind; }

 protected:
  TNodPropFormula() = default;

 private:
  void TrialEvaluate();
  // The holder names this property (declared with a text or a name).
  bool NamedByHolder() const;

  std::unique_ptr<TEval> eval_;
  bool error_ = true;
  uint8_t result_kind_ = kFormulaResultNone;
  TNodName own_name_;
};

// Enters TNodPropFormula under its class id (16).
void RegisterFormulaPropClass();
