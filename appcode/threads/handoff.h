#pragma once
// Queued calls to an object of another thread. Qt hands such a call over under locks of its own,
// which ThreadSanitizer cannot see (Qt is not built with it), so the call and what it carries
// would look raced. Here the hand-off itself is told to the tool: what the sending thread did up
// to giving the call to Qt is ordered before the call runs (or is dropped with its object).
// Everything else the two threads share is still checked.

#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ZELTAMAR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELTAMAR_TSAN 1
#endif
#endif

#ifdef ZELTAMAR_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace handoff {

inline void released(void *at)
{
#ifdef ZELTAMAR_TSAN
    __tsan_release(at);
#else
    (void)at;
#endif
}

inline void acquired(void *at)
{
#ifdef ZELTAMAR_TSAN
    __tsan_acquire(at);
#else
    (void)at;
#endif
}

// The call as Qt keeps it. Qt moves it into the object it queues, and that move is the sending
// thread's last write there: the release sits at its end. The receiving thread acquires before it
// runs the call and releases after; whichever thread drops Qt's last reference (the sender may)
// acquires before it destroys the call.
template <typename F>
class Call
{
public:
    explicit Call(F f) : f_(std::move(f)) {}
    Call(Call &&other) noexcept(std::is_nothrow_move_constructible_v<F>) : f_(std::move(other.f_)) { released(this); }
    Call(const Call &other) : f_(other.f_) { released(this); }
    Call &operator=(const Call &) = delete;
    ~Call() { acquired(this); }

    void operator()()
    {
        acquired(this);
        f_();
        released(this);
    }

private:
    F f_;
};

}  // namespace handoff

// Runs `call` on `target`'s thread from its event loop, later, even when called from that thread;
// not at all once `target` is gone. Any thread.
template <typename F>
void post_to(QObject *target, F &&call)
{
    QMetaObject::invokeMethod(target, handoff::Call<std::decay_t<F>>(std::forward<F>(call)), Qt::QueuedConnection);
}
