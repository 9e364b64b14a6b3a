// ProgressMeter: a small framed window on screen row 10 with a caption, a
// 20-cell bar and optionally the percentage, shown while long work runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/text_window.h"

namespace tolvar {

// Longest caption kept; longer ones are cut.
constexpr int kMeterCaptionLength = 78;
// Cells of the bar, one per step of 5 percent.
constexpr int kMeterBarCells = 20;

// What a meter shows besides its caption and bar; without options neither.
struct MeterOptions {
  bool shadow = false;       // a drop shadow under the window
  bool showPercent = false;  // the percentage under the bar
};

class ProgressMeter {
 public:
  // Copies the caption and creates (does not show) the window: colour code 1,
  // framed, 5 rows from row 10, outer width max(caption length rounded up to
  // even, 23) + 3, centred; with a shadow when the options ask for one.
  explicit ProgressMeter(std::string_view caption, MeterOptions options = {});
  // Destroys the window (hiding it first when shown).
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // on: shows the window with the caption centred on text row 0 and the bar
  // at 0 percent; off: hides it. Both bring the screen to the display at once.
  void showMeter(bool on);
  // Redraws the bar (and with showPercent the number) for 0..100 percent;
  // values outside are taken as 0 or 100. Writes no cell when the meter
  // would look as it does (the same percentage, or without showPercent the
  // same number of bar cells). The screen is brought to the display at once,
  // since the work goes on without waiting for a key.
  void setMeter(int percent);

  // The window's outer width.
  int meterWidth() const { return meterWidth_; }
  const std::string& caption() const { return caption_; }

 private:
  std::unique_ptr<TextWindow> window_;
  std::string caption_;
  bool showPercent_ = false;
  int meterWidth_ = 0;
  // What the window shows: the percentage, or without showPercent the
  // percentage of the filled bar cells; -1 before showMeter(true) draws it.
  int shown_ = -1;
};

}  // namespace tolvar
