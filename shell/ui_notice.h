// The notice that core reports through while the program runs on the screen:
// messages in a message box, the progress meter as the toolkit's meter.
#pragma once

#include <memory>
#include <string_view>

#include "core/notice.h"
#include "ui/progress_meter.h"

namespace tolvar {

class UiNotice : public Notice {
 public:
  // A message box that waits for a key (messageBox cuts the text to fit the
  // screen).
  void message(std::string_view text) override;
  // The meter with the caption, a shadow and the percentage.
  void progressOpen(std::string_view caption) override;
  void progressSet(int percent) override;
  void progressClose() override;

 private:
  std::unique_ptr<ProgressMeter> meter_;
};

}  // namespace tolvar
