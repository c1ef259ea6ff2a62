#pragma once

// Interactions for tests: records every box and chooser shown and answers
// from a queue, in order.
//
// A box or chooser that finds no matching answer at the head of the queue
// (queue empty, a file queued where a box came, or an answer that the box's
// buttons do not offer) fails the running GoogleTest and is answered the
// cautious way: Cancel, No or Ok for a box, nothing for a chooser. Answers
// still queued when the object goes away fail the test too.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/interactions.h"

namespace platform {

struct ShownInteraction {
  enum class Kind { MessageBox, FileChooser };
  Kind kind = Kind::MessageBox;
  std::string caption; // box caption, or chooser title
  std::string text;    // box text; empty for a chooser
  Buttons buttons = Buttons::Ok;
  FileRequest request; // the chooser's request; empty for a box
  bool had_owner = false;
};

class ScriptedInteractions final : public Interactions {
public:
  ScriptedInteractions() = default;
  ~ScriptedInteractions() override;

  // The answer for the next message box.
  void QueueAnswer(Answer answer);
  // The result of the next file chooser: a path, or nothing for Cancel.
  void QueueFile(std::optional<std::string> path);

  const std::vector<ShownInteraction>& Shown() const { return m_shown; }
  // The boxes shown so far, as "caption|text" lines, for compact asserts.
  std::vector<std::string> BoxTexts() const;
  size_t Pending() const { return m_queue.size(); }
  void ClearShown() { m_shown.clear(); }

  Answer MessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                    Buttons buttons) override;
  std::optional<std::string> ChooseFile(QWidget* owner, const FileRequest& request) override;

private:
  struct Entry {
    bool is_file = false;
    Answer answer = Answer::Ok;
    std::optional<std::string> path;
  };
  std::deque<Entry> m_queue;
  std::vector<ShownInteraction> m_shown;
};

} // namespace platform
