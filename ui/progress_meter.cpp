// The progress meter: caption, 20-cell bar and percentage in a small window.
#include "ui/progress_meter.h"

#include "ui/clock.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace tolvar {

namespace {

constexpr int kMeterTopRow = 10;
constexpr int kMeterHeight = 5;
constexpr int kMinimumCaptionWidth = 23;
constexpr int kStepPercent = 5;
constexpr std::uint8_t kFilledColour = kColourPickList | kColourReversed;  // 0x81

}  // namespace

ProgressMeter::ProgressMeter(std::string_view caption, MeterOptions options)
    : caption_(caption.substr(0, kMeterCaptionLength)), showPercent_(options.showPercent) {
  int n = static_cast<int>(caption_.size());
  n += n % 2;
  meterWidth_ = (n > kMinimumCaptionWidth ? n : kMinimumCaptionWidth) + 3;
  window_ = std::make_unique<TextWindow>(
      kColourPickList, Rect{kMeterTopRow, (80 - meterWidth_) / 2, meterWidth_, kMeterHeight},
      WindowOptions{.framed = true, .shadow = options.shadow});
}

ProgressMeter::~ProgressMeter() {
  // Its last look reaches the display before the window goes with it.
  if (visible_) drawDropped();
}

void ProgressMeter::showMeter(bool on) {
  if (!on) {
    if (visible_) drawDropped();
    visible_ = false;
    window_->hideWindow();
    refreshScreen();
    return;
  }
  // Without memory the meter is written over the screen unsaved; the work it measures goes on.
  (void)window_->showWindow();
  visible_ = true;
  window_->setWindowCursor(0, (meterWidth_ - 2 - static_cast<int>(caption_.size())) / 2);
  window_->writeString(caption_);
  shown_ = -1;
  setMeter(0);
}

void ProgressMeter::setMeter(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // Bringing the screen to a terminal costs far more than a step of most
  // work: between the ends, draw no more often than anyone could follow.
  const std::int64_t now = currentClock().nowMs();
  const bool end = percent == 0 || percent == 100;
  if (!end && shown_ >= 0 && now - drawnAtMs_ < kMeterDrawIntervalMs) {
    dropped_ = percent;
    return;
  }
  drawBar(percent, now);
}

void ProgressMeter::drawDropped() {
  if (dropped_ >= 0) drawBar(dropped_, currentClock().nowMs());
}

void ProgressMeter::drawBar(int percent, std::int64_t now) {
  dropped_ = -1;
  // Callers set the meter far more often than it changes (the notes menus
  // every eighth item): draw only what the user can see change.
  const int shown = showPercent_ ? percent : percent - percent % kStepPercent;
  if (shown == shown_) {
    refreshScreen();  // what else was drawn meanwhile still reaches the display
    return;
  }
  shown_ = shown;
  drawnAtMs_ = now;
  window_->setWindowCursor(1, (meterWidth_ - 22) / 2);
  for (int step = kStepPercent; step <= 100; step += kStepPercent) {
    window_->setColour(step <= percent ? kFilledColour : kColourMessage);
    window_->writeChar(' ');
  }
  window_->setColour(kColourPickList);
  if (showPercent_) {
    window_->setWindowCursor(2, (meterWidth_ - 6) / 2);
    window_->writeNumber(percent, 3);
    window_->writeChar('%');
  }
  // The work goes on without waiting for keys: show the progress now.
  refreshScreen();
}

}  // namespace tolvar
