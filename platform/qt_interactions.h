#pragma once

// The real interactions: Qt message boxes and file dialogs.

#include "platform/interactions.h"

namespace platform {

class QtInteractions final : public Interactions {
public:
  Answer MessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                    Buttons buttons) override;
  std::optional<std::string> ChooseFile(QWidget* owner, const FileRequest& request) override;
};

} // namespace platform
