// One table of the properties a node class serves itself.
//
// A row stands for one property of the class:
//  - its declaration: the property index, the class of the property node,
//    the flag byte and the dictionary text id that names it (TPropDecl, the
//    arguments of TNod::DeclareProperty in the same order);
//  - how the owner serves it: the member it reads and writes (directly, or
//    through an accessor for a member of a member) with the clamp or the
//    length of a write, or a getter and a setter of its own for a computed
//    value or a write with side effects.
//
// Declaration. The create action declares the rows in table order, which is
// the order of the children and so the stored order: Declare(node) declares
// them all, Declare(node, first, last) the rows from the one of index first
// through the one of index last. A row made with PropByHand has no
// declaration here: the class declares it itself (a pin, an alias, a child
// whose pointer it keeps), between two ranges of rows, so that the order of
// the hand declarations among the rows stays the stored one. A row with a
// condition (OnlyIf) is declared only when the condition holds for the node.
//
// Reading. Get answers for an index that has a row which reads: the row's
// getter (Computed, ReadBy) when it has one, else MakeValue* of the member
// by its type (bool Boolean, int8_t Small, int16_t Short, int32_t Long,
// float Single, double Double, std::string String).
//
// Writing. Set stores through the row: the row's setter (Computed,
// WrittenBy) when it has one, answering what the setter answers; else Put*
// of the member (plain; clamped between low and high; String compared uncut
// and stored cut; Text cut before comparing), which announces the property
// node on a change, then the row's after-write call (Then: after every
// write; OnChange: only when the member changed), answering true (or, with
// AnswersChange, whether the member changed). A row that reads but has no
// way to write (ReadOnly, a Computed without setter) is read-only: the
// write is refused (false) without asking the parent.
//
// Serving. A row with a serving condition (ServedIf) answers only for a node
// the condition holds for; for any other node the index is not the row's, and
// the next row of the same index whose condition holds answers, else the
// parent. A class whose property at one index is of a kind chosen by the
// node (its class id, its mode) gives each kind a row of its own this way.
//
// Naming. A row may carry the property's name (Named), for a class whose
// properties are named by the class and not by a dictionary text: the
// class's PropertyName answers Name(index) when it is not empty.
//
// Rows are looked up by a linear scan: a table holds a few dozen rows.
//
// Extending the parent. A class lists only its own properties. Its
// GetProperty and SetProperty ask its table first and pass every index the
// table does not serve (no row, or a declaration-only row) to the parent
// class, whose own table serves its properties:
//
//   bool TNodX::GetProperty(int32_t index, TVODRecord& rec) {
//     if (const auto served = Props().Get(*this, index, rec)) return *served;
//     return TNodParent::GetProperty(index, rec);
//   }
//
// The table is a static constant inside a static member function of the
// class (so that its rows may name private members); rows are constants:
// nothing is made per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kernel/lib/vod_record.h"
#include "tree/core/node.h"
#include "tree/core/node_props.h"

// The arguments of TNod::DeclareProperty. A nil class: declared by hand.
struct TPropDecl {
  int32_t Index = 0;
  const TNodClass& (*Class)() = nullptr;
  uint8_t Flags = 0;
  uint32_t TextId = 0;
};

// A row the class declares itself.
constexpr TPropDecl PropByHand(int32_t index) { return {index, nullptr, 0, 0}; }

// A member of type T of node class N: a member pointer, or an accessor that
// gives a member of a member.
template <class N, class T>
struct TPropMember {
  constexpr TPropMember(T N::*member) : Member(member) {}
  template <class F>
    requires std::is_convertible_v<F, T& (*)(N&)>
  constexpr TPropMember(F access) : Access(access) {}

  T& Of(N& node) const { return Member != nullptr ? node.*Member : Access(node); }

  T N::*Member = nullptr;
  T& (*Access)(N&) = nullptr;
};

template <class N>
using TPropField =
    std::variant<std::monostate, TPropMember<N, bool>, TPropMember<N, int8_t>,
                 TPropMember<N, int16_t>, TPropMember<N, int32_t>, TPropMember<N, float>,
                 TPropMember<N, double>, TPropMember<N, std::string>>;

// How a written record is stored into the member.
enum class TPropWrite : uint8_t { kNone, kPlain, kClamped, kString, kText };

template <class N>
struct TPropRow {
  using Getter = bool (*)(N&, TVODRecord&);
  using Setter = bool (*)(N&, int32_t, const TVODRecord&);
  using Call = void (N::*)();
  using Hook = void (*)(N&);
  using Condition = bool (*)(const N&);

  constexpr explicit TPropRow(TPropDecl decl) : Decl(decl) {}
  constexpr TPropRow(TPropDecl decl, TPropField<N> field, TPropWrite write)
      : Decl(decl), Field(field), Write(write) {}

  TPropDecl Decl;
  TPropField<N> Field;
  TPropWrite Write = TPropWrite::kNone;
  double Low = 0;
  double High = 0;
  size_t Length = 0;
  Getter Get = nullptr;
  Setter Set = nullptr;
  Call AfterCall = nullptr;
  Hook AfterHook = nullptr;
  bool AfterChangeOnly = false;
  bool AnswerChange = false;
  Condition When = nullptr;
  Condition Serves = nullptr;
  std::string_view Name;

  bool Reads() const { return Get != nullptr || Field.index() != 0; }
  bool Writes() const { return Set != nullptr || Write != TPropWrite::kNone; }

  // Reads only.
  constexpr TPropRow ReadOnly() const {
    TPropRow r = *this;
    r.Write = TPropWrite::kNone;
    r.Set = nullptr;
    return r;
  }
  // Called after every write through the member.
  constexpr TPropRow Then(Call call) const { return After(call, nullptr, false); }
  constexpr TPropRow Then(Hook hook) const { return After(nullptr, hook, false); }
  // Called after a write that changed the member.
  constexpr TPropRow OnChange(Call call) const { return After(call, nullptr, true); }
  constexpr TPropRow OnChange(Hook hook) const { return After(nullptr, hook, true); }
  // The write answers whether the member changed.
  constexpr TPropRow AnswersChange() const {
    TPropRow r = *this;
    r.AnswerChange = true;
    return r;
  }
  // Named by the class (PropertyName), not by a dictionary text.
  constexpr TPropRow Named(std::string_view name) const {
    TPropRow r = *this;
    r.Name = name;
    return r;
  }
  // Declared only when the condition holds for the node.
  constexpr TPropRow OnlyIf(Condition when) const {
    TPropRow r = *this;
    r.When = when;
    return r;
  }
  // Read and written only for a node the condition holds for.
  constexpr TPropRow ServedIf(Condition serves) const {
    TPropRow r = *this;
    r.Serves = serves;
    return r;
  }
  // Read by the getter (the member, if any, is still written).
  constexpr TPropRow ReadBy(Getter get) const {
    TPropRow r = *this;
    r.Get = get;
    return r;
  }
  // Written by the setter (the member, if any, is still read).
  constexpr TPropRow WrittenBy(Setter set) const {
    TPropRow r = *this;
    r.Set = set;
    return r;
  }

 private:
  constexpr TPropRow After(Call call, Hook hook, bool change_only) const {
    TPropRow r = *this;
    r.AfterCall = call;
    r.AfterHook = hook;
    r.AfterChangeOnly = change_only;
    return r;
  }
};

// The row makers of class N: `using P = TProps<TNodX>;` then
// P::Double({kXPropGain, kDouble, kPropFlagsStored, kTextGain}, &TNodX::gain_).
// Clamps are given lowest first.
template <class N>
struct TProps {
  using Row = TPropRow<N>;
  template <class T>
  using Member = TPropMember<N, T>;

  static constexpr Row Bool(TPropDecl d, Member<bool> m) { return Plain(d, m); }
  static constexpr Row Small(TPropDecl d, Member<int8_t> m) { return Plain(d, m); }
  static constexpr Row Small(TPropDecl d, Member<int8_t> m, int32_t low, int32_t high) {
    return Clamped(d, m, low, high);
  }
  static constexpr Row Short(TPropDecl d, Member<int16_t> m) { return Plain(d, m); }
  static constexpr Row Short(TPropDecl d, Member<int16_t> m, int32_t low, int32_t high) {
    return Clamped(d, m, low, high);
  }
  static constexpr Row Long(TPropDecl d, Member<int32_t> m) { return Plain(d, m); }
  static constexpr Row Long(TPropDecl d, Member<int32_t> m, int32_t low, int32_t high) {
    return Clamped(d, m, low, high);
  }
  static constexpr Row Double(TPropDecl d, Member<double> m) { return Plain(d, m); }
  static constexpr Row Double(TPropDecl d, Member<double> m, double low, double high) {
    return Clamped(d, m, low, high);
  }
  // PutString: compared uncut, stored cut to length.
  static constexpr Row String(TPropDecl d, Member<std::string> m, size_t length) {
    Row r = Plain(d, m);
    r.Write = TPropWrite::kString;
    r.Length = length;
    return r;
  }
  // PutStringTrunc: cut to length, then compared.
  static constexpr Row Text(TPropDecl d, Member<std::string> m, size_t length) {
    Row r = String(d, m, length);
    r.Write = TPropWrite::kText;
    return r;
  }
  // A value the class computes (read-only without a setter).
  static constexpr Row Computed(TPropDecl d, typename Row::Getter get,
                                typename Row::Setter set = nullptr) {
    Row r(d);
    r.Get = get;
    r.Set = set;
    return r;
  }
  // Declared only: the property node serves its value itself.
  static constexpr Row Declared(TPropDecl d) { return Row(d); }

 private:
  template <class T>
  static constexpr Row Plain(TPropDecl d, Member<T> m) {
    return Row(d, TPropField<N>(std::in_place_type<Member<T>>, m), TPropWrite::kPlain);
  }
  template <class T>
  static constexpr Row Clamped(TPropDecl d, Member<T> m, double low, double high) {
    Row r = Plain(d, m);
    r.Write = TPropWrite::kClamped;
    r.Low = low;
    r.High = high;
    return r;
  }
};

namespace prop_table_detail {

inline void MakeValueOf(TVODRecord& rec, bool v) { MakeValueBoolean(rec, v); }
inline void MakeValueOf(TVODRecord& rec, int8_t v) { MakeValueSmall(rec, v); }
inline void MakeValueOf(TVODRecord& rec, int16_t v) { MakeValueShort(rec, v); }
inline void MakeValueOf(TVODRecord& rec, int32_t v) { MakeValueLong(rec, v); }
inline void MakeValueOf(TVODRecord& rec, float v) { MakeValueSingle(rec, v); }
inline void MakeValueOf(TVODRecord& rec, double v) { MakeValueDouble(rec, v); }
inline void MakeValueOf(TVODRecord& rec, const std::string& v) { MakeValueString(rec, v); }

// Put* of the member by its type and the row's way of writing; true when the
// member changed.
template <class N, class T>
bool PutField(N& node, const TPropRow<N>& row, int32_t index, const TVODRecord& rec, T& field) {
  const bool clamped = row.Write == TPropWrite::kClamped;
  const auto high = row.High;
  const auto low = row.Low;
  if constexpr (std::is_same_v<T, bool>) {
    return node.PutBoolean(index, rec, field);
  } else if constexpr (std::is_same_v<T, int8_t>) {
    return clamped ? node.PutSmallClamped(index, rec, field, int32_t(high), int32_t(low))
                   : node.PutSmall(index, rec, field);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return clamped ? node.PutShortClamped(index, rec, field, int32_t(high), int32_t(low))
                   : node.PutShort(index, rec, field);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return clamped ? node.PutLongClamped(index, rec, field, int32_t(high), int32_t(low))
                   : node.PutLong(index, rec, field);
  } else if constexpr (std::is_same_v<T, float>) {
    return clamped ? node.PutSingleClamped(index, rec, field, high, low)
                   : node.PutSingle(index, rec, field);
  } else if constexpr (std::is_same_v<T, double>) {
    return clamped ? node.PutDoubleClamped(index, rec, field, high, low)
                   : node.PutDouble(index, rec, field);
  } else {
    return row.Write == TPropWrite::kText ? node.PutStringTrunc(index, rec, field, row.Length)
                                          : node.PutString(index, rec, field, row.Length);
  }
}

}  // namespace prop_table_detail

template <class N>
class TPropTable {
 public:
  using Row = TPropRow<N>;

  template <size_t K>
  constexpr TPropTable(const Row (&rows)[K]) : rows_(rows, K) {}

  std::span<const Row> Rows() const { return rows_; }

  const Row* Find(int32_t index) const {
    for (const Row& row : rows_) {
      if (row.Decl.Index == index) return &row;
    }
    return nullptr;
  }

  // The first row of the index that serves the node.
  const Row* Serving(const N& node, int32_t index) const {
    for (const Row& row : rows_) {
      if (row.Decl.Index == index && (row.Serves == nullptr || row.Serves(node))) return &row;
    }
    return nullptr;
  }

  // The name of the row of the index; empty when it has none.
  std::string_view Name(int32_t index) const {
    const Row* row = Find(index);
    return row != nullptr ? row->Name : std::string_view();
  }

  // Every row in table order; the last property node declared (nil: none).
  TNod* Declare(N& node) const { return DeclareSpan(node, rows_); }

  // The row of the index alone; its property node (nil: not declared).
  TNod* Declare(N& node, int32_t index) const { return Declare(node, index, index); }

  // The rows from the one of index first through the one of index last.
  TNod* Declare(N& node, int32_t first, int32_t last) const {
    size_t from = rows_.size();
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].Decl.Index == first) {
        from = i;
        break;
      }
    }
    size_t to = from;
    while (to < rows_.size() && rows_[to].Decl.Index != last) ++to;
    if (to == rows_.size()) return nullptr;
    return DeclareSpan(node, rows_.subspan(from, to - from + 1));
  }

  // Nothing when no row of the index reads.
  std::optional<bool> Get(N& node, int32_t index, TVODRecord& rec) const {
    const Row* row = Serving(node, index);
    if (row == nullptr || !row->Reads()) return std::nullopt;
    if (row->Get != nullptr) return row->Get(node, rec);
    std::visit(
        [&](const auto& member) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(member)>, std::monostate>) {
            prop_table_detail::MakeValueOf(rec, member.Of(node));
          }
        },
        row->Field);
    return true;
  }

  // Nothing when no row of the index reads or writes.
  std::optional<bool> Set(N& node, int32_t index, const TVODRecord& rec) const {
    const Row* row = Serving(node, index);
    if (row == nullptr || (!row->Reads() && !row->Writes())) return std::nullopt;
    if (row->Set != nullptr) return row->Set(node, index, rec);
    if (row->Write == TPropWrite::kNone) return false;
    bool changed = false;
    std::visit(
        [&](const auto& member) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(member)>, std::monostate>) {
            changed = prop_table_detail::PutField(node, *row, index, rec, member.Of(node));
          }
        },
        row->Field);
    if (changed || !row->AfterChangeOnly) {
      if (row->AfterCall != nullptr) (node.*(row->AfterCall))();
      if (row->AfterHook != nullptr) row->AfterHook(node);
    }
    return row->AnswerChange ? changed : true;
  }

 private:
  static TNod* DeclareSpan(N& node, std::span<const Row> rows) {
    TNod* last = nullptr;
    for (const Row& row : rows) {
      const TPropDecl& d = row.Decl;
      if (d.Class == nullptr) continue;
      if (row.When != nullptr && !row.When(node)) continue;
      last = node.DeclareProperty(d.Index, d.Class(), d.Flags, d.TextId);
    }
    return last;
  }

  std::span<const Row> rows_;
};
