// HookStatus: a status-line text shown through a search hook (HitDisplay,
// OutputRunHooks) for as long as the guard lives. The search layer has no
// screen of its own; the hooks' pushStatus and popStatus reach whatever user
// interface is there.
#pragma once

#include <string_view>

namespace tolvar {

// Hooks: any type with pushStatus(std::string_view) and popStatus().
template <class Hooks>
class HookStatus {
 public:
  // Pushes the text through the hooks, which must outlive the guard.
  [[nodiscard]] HookStatus(Hooks& hooks, std::string_view text) : hooks_(hooks) { hooks_.pushStatus(text); }
  ~HookStatus() { hooks_.popStatus(); }
  HookStatus(const HookStatus&) = delete;
  HookStatus& operator=(const HookStatus&) = delete;

 private:
  Hooks& hooks_;
};

}  // namespace tolvar
