/*
 * Answers message boxes and file choosers from one queue that the test fills beforehand, and keeps
 * a record of each request. Both kinds of answer share the queue, so the order across boxes and
 * choosers is checked too. A mismatch is reported through ADD_FAILURE(), which records the failure
 * and lets the code under test go on with a harmless answer.
 */
#include "platform/scripted_interactions.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

const char* ButtonsName(Buttons buttons) {
  switch (buttons) {
  case Buttons::Ok:
    return "OK";
  case Buttons::OkCancel:
    return "OK+Cancel";
  case Buttons::YesNo:
    return "Yes+No";
  case Buttons::RetryCancel:
    return "Retry+Cancel";
  }
  return "?";
}

bool Offers(Buttons buttons, Answer answer) {
  switch (buttons) {
  case Buttons::Ok:
    return answer == Answer::Ok;
  case Buttons::OkCancel:
    return answer == Answer::Ok || answer == Answer::Cancel;
  case Buttons::YesNo:
    return answer == Answer::Yes || answer == Answer::No;
  case Buttons::RetryCancel:
    return answer == Answer::Retry || answer == Answer::Cancel;
  }
  return false;
}

// The answer used when the script does not fit. It is one that the box offers, so the caller gets
// a value it has to handle anyway.
Answer Cautious(Buttons buttons) {
  switch (buttons) {
  case Buttons::Ok:
    return Answer::Ok;
  case Buttons::YesNo:
    return Answer::No;
  case Buttons::OkCancel:
  case Buttons::RetryCancel:
    return Answer::Cancel;
  }
  return Answer::Cancel;
}

} // namespace

ScriptedInteractions::~ScriptedInteractions() {
  // Leftover entries mean that the code asked fewer questions than the test expected.
  if (!m_queue.empty()) {
    ADD_FAILURE() << m_queue.size() << " scripted answer(s) were never asked for; the first is "
                  << (m_queue.front().is_file ? "a file chooser result" : "a message box answer");
  }
}

void ScriptedInteractions::QueueAnswer(Answer answer) { m_queue.push_back({false, answer, std::nullopt}); }

void ScriptedInteractions::QueueFile(std::optional<std::string> path) {
  // The Answer here is only a filler: is_file is tested before an entry's answer is used.
  m_queue.push_back({true, Answer::Cancel, std::move(path)});
}

std::vector<std::string> ScriptedInteractions::BoxTexts() const {
  std::vector<std::string> texts;
  for (const ShownInteraction& shown : m_shown) {
    // A box with caption "Save" and text "Replace?" becomes "Save|Replace?".
    if (shown.kind == ShownInteraction::Kind::MessageBox) texts.push_back(shown.caption + "|" + shown.text);
  }
  return texts;
}

Answer ScriptedInteractions::MessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                                        Buttons buttons) {
  ShownInteraction shown;
  shown.kind = ShownInteraction::Kind::MessageBox;
  shown.caption = caption;
  shown.text = text;
  shown.buttons = buttons;
  shown.had_owner = owner != nullptr;
  // Recorded before the queue is checked, so Shown() also lists the requests that fail.
  m_shown.push_back(shown);
  // An entry of the wrong kind stays at the head, where a later chooser can still take it.
  if (m_queue.empty() || m_queue.front().is_file) {
    ADD_FAILURE() << "unexpected message box [" << ButtonsName(buttons) << "] \"" << caption << "\": \""
                  << text << "\"";
    return Cautious(buttons);
  }
  const Answer answer = m_queue.front().answer;
  // Removed before the buttons are checked, so an answer that does not fit is used up: Yes queued
  // for an OK+Cancel box fails the test, returns Cancel and is gone.
  m_queue.pop_front();
  if (!Offers(buttons, answer)) {
    ADD_FAILURE() << "scripted answer " << static_cast<int>(answer) << " is not offered by the box ["
                  << ButtonsName(buttons) << "] \"" << caption << "\": \"" << text << "\"";
    return Cautious(buttons);
  }
  return answer;
}

std::optional<std::string> ScriptedInteractions::ChooseFile(QWidget* owner, const FileRequest& request) {
  ShownInteraction shown;
  shown.kind = ShownInteraction::Kind::FileChooser;
  shown.caption = request.title;
  shown.request = request;
  shown.had_owner = owner != nullptr;
  m_shown.push_back(shown);
  if (m_queue.empty() || !m_queue.front().is_file) {
    ADD_FAILURE() << "unexpected file chooser \"" << request.title << "\"";
    return std::nullopt;
  }
  // Moved out first, because pop_front() destroys the entry. An empty path is a scripted Cancel
  // and not a failure.
  std::optional<std::string> path = std::move(m_queue.front().path);
  m_queue.pop_front();
  return path;
}

} // namespace platform
