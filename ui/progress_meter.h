// ProgressMeter: a small framed window on screen row 10 with a caption, a
// 20-cell bar and optionally the percentage, shown while long work runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/text_window.h"

namespace tolvar {

// Longest caption kept; longer ones are cut.
constexpr int kMeterCaptionLength = 78;
// Cells of the bar, one per step of 5 percent.
constexpr int kMeterBarCells = 20;
// The shortest time between two draws of a meter (ui/clock.h): work that sets
// the meter thousands of times a second is not slowed down by bringing each
// step to the terminal, and nobody could see them anyway.
constexpr std::int64_t kMeterDrawIntervalMs = 20;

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
  // Destroys the window (hiding it first when shown); a percentage that
  // setMeter dropped since the meter last drew is drawn and brought to the
  // display first, so that the meter's last look is its last state.
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // on: shows the window with the caption centred on text row 0 and the bar
  // at 0 percent; off: hides it, after drawing a percentage that setMeter
  // dropped as the destructor does. Both bring the screen to the display at
  // once.
  void showMeter(bool on);
  // Redraws the bar (and with showPercent the number) for 0..100 percent;
  // values outside are taken as 0 or 100. Since the work goes on without
  // waiting for a key, the screen is brought to the display at once, but at
  // most once in kMeterDrawIntervalMs of the toolkit's clock: a percentage
  // set sooner after the meter last drew is dropped (nothing written,
  // nothing brought to the display), except 0 and 100, which are always
  // drawn, so that the meter starts empty and ends full on the screen. Writes
  // no cell when the meter would look as it does (the same percentage, or
  // without showPercent the same number of bar cells). Nothing draws the
  // meter between calls: no timer, no signal.
  void setMeter(int percent);

  // The window's outer width.
  int meterWidth() const { return meterWidth_; }
  const std::string& caption() const { return caption_; }

 private:
  // Draws a dropped percentage, if there is one.
  void drawDropped();
  // Draws the bar (and number) for percent, 0..100, unless the meter looks
  // so already, and brings the screen to the display; now is when.
  void drawBar(int percent, std::int64_t now);

  std::unique_ptr<TextWindow> window_;
  std::string caption_;
  bool showPercent_ = false;
  int meterWidth_ = 0;
  // What the window shows: the percentage, or without showPercent the
  // percentage of the filled bar cells; -1 before showMeter(true) draws it.
  int shown_ = -1;
  // When setMeter last brought the meter to the display (ui/clock.h).
  std::int64_t drawnAtMs_ = 0;
  // The last percentage setMeter dropped since the meter last drew; -1: none.
  int dropped_ = -1;
  // Whether showMeter(true) showed the window and nothing hid it since.
  bool visible_ = false;
};

}  // namespace tolvar
