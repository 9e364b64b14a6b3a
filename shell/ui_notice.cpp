// Core's notices on the toolkit: message box and progress meter.
#include "shell/ui_notice.h"

#include "ui/dialogs.h"

namespace tolvar {

void UiNotice::message(std::string_view text) { messageBox(text); }

void UiNotice::progressOpen(std::string_view caption) {
  meter_ = std::make_unique<ProgressMeter>(caption, MeterOptions{.shadow = true, .showPercent = true});
  meter_->showMeter(true);
}

void UiNotice::progressSet(int percent) {
  if (meter_) meter_->setMeter(percent);
}

void UiNotice::progressClose() { meter_.reset(); }

}  // namespace tolvar
