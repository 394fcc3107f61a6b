/*
 * Puts yes/no questions to a terminal while the host loop keeps running, or answers them by policy
 * when a flag was given or no terminal is there. Ask stacks the question, prompts, and runs the
 * loop nested until ReadInput has gathered a line and HandleLine has marked the innermost question
 * answered. waiting_ and asked_ grow and shrink together, so one index names the same question in
 * both. Losing the terminal answers all open questions by policy, which lets their nested runs
 * end.
 */
#include "kernel/host/host_questions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/lib/encodings.h"

namespace {

// Whole texts, not cut at 255 as the short-text converters are.
std::string ToUtf8(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // CR LF and a lone CR both become one newline; a lone LF passes through as plain ASCII below.
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    const uint32_t u = Cp1252ToUnicode(c);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      // 0xE9 (U+00E9) becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      // Some Windows-1252 characters lie above U+07FF: the euro sign, U+20AC, becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Blanks are dropped inside the word as well as around it, and only ASCII letters change case.
std::string Lower(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

// 1 yes, 0 no, -1 unreadable. The station's six languages are understood.
int ReadAnswer(std::string_view line, bool default_yes) {
  const std::string word = Lower(line);
  // A line of blanks counts as empty and takes the default.
  if (word.empty()) return default_yes ? 1 : 0;
  for (const char* yes : {"y", "yes", "o", "oui", "j", "ja", "s", "si"}) {
    if (word == yes) return 1;
  }
  for (const char* no : {"n", "no", "non", "nein"}) {
    if (word == no) return 0;
  }
  return -1;
}

void WriteText(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A signal before anything was written is no failure, so the same part is tried again. A
    // partial write goes on from where it ended.
    if (n < 0 && errno == EINTR) continue;
    // A terminal that takes nothing more now: the question is dropped
    // rather than the loop held.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// An unknown flag returns false and leaves out as it was.
bool QuestionPolicyFromFlag(std::string_view flag, TQuestionPolicy& out) {
  if (flag == "--yes") {
    out = TQuestionPolicy::kYes;
  } else if (flag == "--no") {
    out = TQuestionPolicy::kNo;
  } else if (flag == "--save-on-exit") {
    out = TQuestionPolicy::kSaveOnExit;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<THostQuestions> THostQuestions::Create(THostLoop& loop, TQuestionPolicy policy) {
  int fd = -1;
  if (policy == TQuestionPolicy::kNone) {
    // Non-blocking, because ReadInput reads until nothing is left and would otherwise hold the
    // loop. If the open fails, fd stays -1 and the policy answers.
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  return std::make_unique<THostQuestions>(loop, policy, fd, fd, true);
}

THostQuestions::THostQuestions(THostLoop& loop, TQuestionPolicy policy, int in_fd, int out_fd,
                               bool own_fds)
    : loop_(loop), policy_(policy), in_fd_(in_fd), out_fd_(out_fd), own_fds_(own_fds) {}

THostQuestions::~THostQuestions() { LoseTerminal(); }

// Also the fallback for a question left unanswered: kNone then lets the station go on or quit, but
// does not save, whatever the default says.
bool THostQuestions::PolicyAnswer(TQuestionPolicy policy, const TQuestion& question) {
  switch (policy) {
    case TQuestionPolicy::kYes:
      return true;
    case TQuestionPolicy::kNo:
      return false;
    case TQuestionPolicy::kSaveOnExit:
      switch (question.Kind) {
        case TQuestionKind::kContinueOnline:
        case TQuestionKind::kQuit:
        case TQuestionKind::kSaveChanges:
          return true;
        default:
          return question.DefaultYes;
      }
    case TQuestionPolicy::kNone:
      break;
  }
  switch (question.Kind) {
    case TQuestionKind::kContinueOnline:
    case TQuestionKind::kQuit:
      return true;
    case TQuestionKind::kSaveChanges:
      return false;
    default:
      return question.DefaultYes;
  }
}

bool THostQuestions::Ask(const TQuestion& question) {
  if (policy_ != TQuestionPolicy::kNone || !HasTerminal()) return PolicyAnswer(policy_, question);
  // The first open question sets the watch and nested ones share it, as an fd can be watched only
  // once.
  if (waiting_.empty() && !loop_.Watch(in_fd_, kFdRead, [this](int, uint32_t) { ReadInput(); })) {
    LoseTerminal();
    return PolicyAnswer(policy_, question);
  }
  // This lives on the stack while waiting_ points to it. Nested calls return before this one does,
  // so the pops below remove this call's own entries.
  TWaiting me;
  waiting_.push_back(&me);
  asked_.push_back(&question);
  Prompt(question, false);
  // Ticks and readiness go on while the answer is awaited.
  loop_.RunUntil([&] { return me.answered; });
  // The run can end without an answer, as when the loop is stopped.
  if (!me.answered) me.answer = PolicyAnswer(TQuestionPolicy::kNone, question);
  waiting_.pop_back();
  asked_.pop_back();
  // A terminal lost during the wait has set in_fd_ to -1 and is already unwatched.
  if (waiting_.empty() && in_fd_ >= 0) loop_.Unwatch(in_fd_);
  // The outer question, if any, is asked again, as a new box would show it.
  if (!asked_.empty() && HasTerminal()) Prompt(*asked_.back(), true);
  return me.answer;
}

void THostQuestions::Prompt(const TQuestion& question, bool again) {
  std::string text = "\n";
  if (!question.Caption.empty()) text += ToUtf8(question.Caption) + ": ";
  if (!again) text += ToUtf8(question.Text);
  else text += ToUtf8(question.Text) + "\n(please answer y or n)";
  text += question.DefaultYes ? " [Y/n] " : " [y/N] ";
  WriteText(out_fd_, text);
}

void THostQuestions::ReadInput() {
  char buf[256];
  for (;;) {
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          // Beyond 256 characters the rest of the line is dropped, but its newline still ends it.
          if (line_.size() < 256) line_.push_back(buf[i]);
          continue;
        }
        const std::string line = std::move(line_);
        // A moved-from string has no promised content, so it is cleared before the next line is
        // gathered.
        line_.clear();
        HandleLine(line);
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of input or a terminal that went away: the policy answers.
    LoseTerminal();
    return;
  }
}

// Lines that come after the answer, but before Ask has taken its question off the stack, are
// dropped: of "yes\nno\n" read at once, the second line answers nothing.
void THostQuestions::HandleLine(std::string_view line) {
  if (waiting_.empty()) return;
  TWaiting& top = *waiting_.back();
  if (top.answered) return;
  const int answer = ReadAnswer(line, asked_.back()->DefaultYes);
  if (answer < 0) {
    Prompt(*asked_.back(), true);
    return;
  }
  top.answer = answer == 1;
  top.answered = true;
}

void THostQuestions::LoseTerminal() {
  if (in_fd_ >= 0) loop_.Unwatch(in_fd_);
  // Outer questions are answered too, since no line can reach them any more.
  for (size_t i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i]->answered) continue;
    waiting_[i]->answer = PolicyAnswer(TQuestionPolicy::kNone, *asked_[i]);
    waiting_[i]->answered = true;
  }
  if (own_fds_) {
    if (in_fd_ >= 0) close(in_fd_);
    // Create passes one descriptor for both directions, which must be closed only once.
    if (out_fd_ >= 0 && out_fd_ != in_fd_) close(out_fd_);
  }
  in_fd_ = -1;
  out_fd_ = -1;
}
