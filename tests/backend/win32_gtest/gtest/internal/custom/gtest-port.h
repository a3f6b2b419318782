#pragma once

// GoogleTest's own place for a platform's additions, taken by the Windows contract tests:
// mingw-w64's win32 thread model has no std::mutex or std::condition_variable, on which
// GoogleTest builds its Notification (a start signal for threads it makes). Here it is a
// Win32 event instead.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification() { CloseHandle(event_); }

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

} // namespace testing::internal
