#pragma once
// Shows the wait cursor while a blocking call runs on the UI thread; does
// nothing on other threads.

namespace korvan::client {

class WaitCursorGuard
{
public:
    WaitCursorGuard();
    ~WaitCursorGuard();
    WaitCursorGuard(const WaitCursorGuard &) = delete;
    WaitCursorGuard &operator=(const WaitCursorGuard &) = delete;

private:
    bool m_active = false;
};

} // namespace korvan::client
