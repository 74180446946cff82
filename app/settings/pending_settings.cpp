/*
 * The values kept while the settings file is locked (pending_settings.h).
 */
#include "pending_settings.h"

#include <wx/timer.h>

#include <chrono>
#include <map>
#include <memory>

#include "settings_file.h"
#include "settings_store.h"

const int kRetryMs = 100;

namespace {

struct Kept {
  std::string value;
  std::chrono::steady_clock::time_point since;
};

/* Tries every kept value once; the last try of each drops it and says
 * so.  Answers whether any is still kept. */
bool retryKept(bool last_try);

class RetryTimer : public wxTimer {
public:
  void Notify() override {
    if (!retryKept(false)) Stop();
  }
};

struct Pending {
  std::map<std::string, Kept> kept;
  std::unique_ptr<RetryTimer> timer;
};

Pending& pending() {
  static Pending all;
  return all;
}

/* The values are tried from a copy, for a write that drops its change
 * takes the kept value away itself. */
bool retryKept(bool last_try) {
  const std::map<std::string, Kept> tried = pending().kept;
  const auto now = std::chrono::steady_clock::now();
  for (const auto& entry : tried) {
    const bool last =
        last_try || now - entry.second.since >= std::chrono::milliseconds(kLockWaitMs);
    const SettingWrite written = WriteSettingNow(wxString::FromUTF8(entry.first),
                                                 wxString::FromUTF8(entry.second.value),
                                                 last ? IfLocked::kDrop : IfLocked::kTryLater);
    if (written != SettingWrite::kLocked) ForgetPendingSetting(entry.first);
  }
  return !pending().kept.empty();
}

}  // namespace

void KeepPendingSetting(const std::string& path, const std::string& value) {
  Pending& all = pending();
  all.kept[path] = Kept{value, std::chrono::steady_clock::now()};
  if (!all.timer) all.timer.reset(new RetryTimer());
  if (!all.timer->IsRunning()) all.timer->Start(kRetryMs);
}

bool FindPendingSetting(const std::string& path, std::string& value) {
  const std::map<std::string, Kept>& kept = pending().kept;
  const auto found = kept.find(path);
  if (found == kept.end()) return false;
  value = found->second.value;
  return true;
}

void ForgetPendingSetting(const std::string& path) { pending().kept.erase(path); }

void FinishPendingSettings() {
  retryKept(true);
  pending().timer.reset();
}

size_t PendingSettingsCount() { return pending().kept.size(); }
