#pragma once

#include <functional>

// Event-loop waits for tests on the main thread.
namespace EventWait {

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitFor(const std::function<bool()>& done, int ms);

// Waits until `done` holds or `ms` pass without running the event loop, so that nothing
// queued to this thread is handled meanwhile; returns `done()`.
bool waitWithoutEvents(const std::function<bool()>& done, int ms);

// Runs the event loop for `ms`.
void settle(int ms);

// Milliseconds that `work` takes on the calling thread.
long long timed(const std::function<void()>& work);

}  // namespace EventWait
