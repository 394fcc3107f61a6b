// THostQuestions: the station's yes/no questions (the fatal-error question,
// the close questions) without a desktop.
//
// With a controlling terminal and no policy flag, a question is written on
// the terminal and its answer read from it without blocking: Ask runs the
// loop nested until a line arrives, so ticks keep coming meanwhile (the
// station's busy and paused flags then act as they do under a message box).
// Otherwise, or when the terminal goes away, the policy answers at once:
//
//   kind            no flag   --yes   --no   --save-on-exit
//   general         default   yes     no     default
//   fatal: quit?    default   yes     no     default
//   continue online yes       yes     no     yes
//   quit?           yes       yes     no     yes
//   save changes?   no        yes     no     yes
//
// Without a terminal a stop signal is the only way to close, so with no flag
// it is honoured, but nothing is saved unless --save-on-exit (or --yes) asks.
//
// Texts are Windows-1252; the terminal gets UTF-8.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_questions.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/host_loop.h"

enum class TQuestionPolicy : uint8_t { kNone, kYes, kNo, kSaveOnExit };

enum class TQuestionKind : uint8_t {
  kGeneral,
  kFatalQuit,       // after a fatal error: quit the program?
  kContinueOnline,  // a link is on line: continue closing?
  kQuit,            // really quit?
  kSaveChanges,     // save changes before quitting?
};

struct TQuestion {
  TQuestionKind Kind = TQuestionKind::kGeneral;
  std::string Caption;  // Windows-1252
  std::string Text;     // Windows-1252; lines end with CR LF or CR
  bool DefaultYes = false;
};

// "--yes", "--no", "--save-on-exit"; false for any other argument.
bool QuestionPolicyFromFlag(std::string_view flag, TQuestionPolicy& out);

class THostQuestions {
 public:
  // Takes the controlling terminal when the policy is kNone and the process
  // has one.
  static std::unique_ptr<THostQuestions> Create(THostLoop& loop, TQuestionPolicy policy);
  // A given terminal: lines are read from in_fd, the questions written to
  // out_fd (-1 for either: no terminal). With own_fds they are closed at the
  // end.
  THostQuestions(THostLoop& loop, TQuestionPolicy policy, int in_fd, int out_fd, bool own_fds);
  ~THostQuestions();
  THostQuestions(const THostQuestions&) = delete;
  THostQuestions& operator=(const THostQuestions&) = delete;

  bool HasTerminal() const { return in_fd_ >= 0 && out_fd_ >= 0; }
  TQuestionPolicy Policy() const { return policy_; }
  // Asks and answers. A question asked while another waits (from a tick of
  // the nested run) is answered first, by the next line.
  bool Ask(const TQuestion& question);
  // Questions waiting for their answer.
  size_t Waiting() const { return waiting_.size(); }

  // The answer of a policy when nobody is asked.
  static bool PolicyAnswer(TQuestionPolicy policy, const TQuestion& question);

 private:
  struct TWaiting {
    bool answered = false;
    bool answer = false;
  };

  void Prompt(const TQuestion& question, bool again);
  void ReadInput();
  void HandleLine(std::string_view line);
  void LoseTerminal();

  THostLoop& loop_;
  TQuestionPolicy policy_;
  int in_fd_;
  int out_fd_;
  bool own_fds_;
  std::string line_;
  // The innermost question is last; each entry lives on its Ask's frame.
  std::vector<TWaiting*> waiting_;
  std::vector<const TQuestion*> asked_;
};
