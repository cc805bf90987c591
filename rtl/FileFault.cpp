/*
 * Keeps one process-wide hook that the file code asks before each step and whose answer it gets
 * back.
 */
#include "rtl/FileFault.h"

namespace {

TFileFaultHook GFaultHook;

}  // namespace

void SetFileFaultInjection(TFileFaultHook Hook) { GFaultHook = std::move(Hook); }

void SetFileFaultInjection(std::function<int(TFileStep Step)> Hook) {
  // Wrapped in the lambda below, an empty function would look like a set hook and throw when
  // called.
  if (!Hook) {
    GFaultHook = nullptr;
    return;
  }
  GFaultHook = [Hook = std::move(Hook)](TFileStep Step, const std::string&, int64_t&) { return Hook(Step); };
}

void SetFileFaultInjection(std::nullptr_t) { GFaultHook = nullptr; }

int FileFault(TFileStep Step, const std::string& FileName, int64_t& Count) {
  return GFaultHook ? GFaultHook(Step, FileName, Count) : 0;
}

int FileFault(TFileStep Step, const std::string& FileName) {
  int64_t Count = 0;
  return FileFault(Step, FileName, Count);
}
