#include "host/kernel_copy_posix.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace host {

namespace {

constexpr std::size_t copy_block = std::size_t{8} << 20;

// Across file systems, onto devices or on old kernels the kernel declines
// before moving anything.
bool declined(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

} // namespace

KernelCopy kernel_copy(int source, int target, std::uint64_t &from, int &failure) {
    // Explicit source offsets leave the source's own position where it was.
    off_t at = static_cast<off_t>(from);
    for (;;) {
        const ssize_t moved = ::copy_file_range(source, &at, target, nullptr, copy_block, 0);
        from = static_cast<std::uint64_t>(at);
        if (moved > 0) continue;
        if (moved == 0) return KernelCopy::done;
        if (errno == EINTR) continue;
        if (declined(errno)) return KernelCopy::declined;
        failure = errno;
        return KernelCopy::failed;
    }
}

namespace {

// The mirror's stretch: small enough that the reader seldom waits for the
// first, large enough that the calls are few.
constexpr std::size_t mirror_stretch = std::size_t{256} << 10;
// The copying thread only calls the kernel.
constexpr std::size_t mirror_stack = std::size_t{64} << 10;

// One stretch from `at` in both files: the bytes moved, 0 at the source's
// end, -1 with errno.
ssize_t copy_stretch(int source, int target, std::uint64_t at) {
    off_t in = static_cast<off_t>(at), out = static_cast<off_t>(at);
    for (;;) {
        const ssize_t moved = ::copy_file_range(source, &in, target, &out, mirror_stretch, 0);
        if (moved >= 0 || errno != EINTR) return moved;
    }
}

class ThreadMirror final : public KernelMirror {
  public:
    ThreadMirror(int source, int target, std::uint64_t copied, std::uint64_t lead)
        : source_(source), target_(target), lead_(lead), copied_(copied) {
        // The thread takes no signal: each reaches the thread that runs the
        // program, whose handlers and holds are made for it there.
        sigset_t all, before;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        pthread_attr_t attributes;
        started_ = ::pthread_attr_init(&attributes) == 0;
        if (started_) {
            ::pthread_attr_setstacksize(&attributes, mirror_stack);
            started_ = ::pthread_create(&thread_, &attributes, &ThreadMirror::run, this) == 0;
            ::pthread_attr_destroy(&attributes);
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~ThreadMirror() override {
        if (!started_) return;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        asked_more_.notify_one();
        ::pthread_join(thread_, nullptr);
    }
    ThreadMirror(const ThreadMirror &) = delete;
    ThreadMirror &operator=(const ThreadMirror &) = delete;

    bool reach(std::uint64_t end, std::uint64_t &reached, int &failure) override {
        std::unique_lock<std::mutex> hold(mutex_);
        if (end > asked_) {
            asked_ = end;
            asked_more_.notify_one();
        }
        // Where no thread could be made (a limit on threads or memory), the
        // reader copies for itself.
        while (!started_ && !settled(end)) copy_next(hold);
        copied_more_.wait(hold, [&] { return settled(end); });
        reached = copied_;
        failure = failure_;
        return failure_ == 0;
    }

  private:
    static void *run(void *self) {
        static_cast<ThreadMirror *>(self)->copy_ahead();
        return nullptr;
    }
    bool settled(std::uint64_t end) const { return copied_ >= end || ended_ || failure_ != 0; }
    void copy_ahead() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!ended_ && failure_ == 0) {
            asked_more_.wait(hold, [&] { return stopping_ || copied_ < asked_ + lead_; });
            if (stopping_) return;
            copy_next(hold);
            copied_more_.notify_all();
        }
    }
    // The next stretch, the lock let go meanwhile.
    void copy_next(std::unique_lock<std::mutex> &hold) {
        const std::uint64_t at = copied_;
        hold.unlock();
        const ssize_t moved = copy_stretch(source_, target_, at);
        const int error = errno;
        hold.lock();
        if (moved > 0) copied_ += static_cast<std::uint64_t>(moved);
        if (moved == 0) ended_ = true;
        if (moved < 0) failure_ = error;
    }

    const int source_, target_;
    const std::uint64_t lead_;
    pthread_t thread_{};
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable asked_more_, copied_more_;
    std::uint64_t copied_, asked_ = 0;
    bool ended_ = false, stopping_ = false;
    int failure_ = 0;
};

} // namespace

std::unique_ptr<KernelMirror> start_kernel_mirror(int source, int target, std::uint64_t lead, int &failure) {
    failure = 0;
    const ssize_t moved = copy_stretch(source, target, 0);
    if (moved < 0) {
        if (!declined(errno)) failure = errno;
        return nullptr;
    }
    return std::make_unique<ThreadMirror>(source, target, static_cast<std::uint64_t>(moved), lead);
}

} // namespace host
