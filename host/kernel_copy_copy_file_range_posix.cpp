#include "host/kernel_copy_posix.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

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

// Writes all of `length` bytes at `offset`; false with errno.
bool write_fully(int target, std::uint64_t offset, const std::uint8_t *bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t put = ::pwrite(target, bytes, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        length -= static_cast<std::size_t>(put);
    }
    return true;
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
        work_came_.notify_one();
        ::pthread_join(thread_, nullptr);
    }
    ThreadMirror(const ThreadMirror &) = delete;
    ThreadMirror &operator=(const ThreadMirror &) = delete;

    bool reach(std::uint64_t end, std::uint64_t &reached, int &failure) override {
        std::unique_lock<std::mutex> hold(mutex_);
        ask(end);
        // Where no thread could be made (a limit on threads or memory), the
        // reader copies for itself.
        while (!started_ && !settled(end)) copy_next(hold);
        work_done_.wait(hold, [&] { return settled(end); });
        reached = copied_;
        failure = failure_;
        return failure_ == 0;
    }
    bool write_at(std::uint64_t offset, const std::uint8_t *bytes, std::size_t length, int &failure) override {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!started_) {
            if (failure_ == 0 && !write_fully(target_, offset, bytes, length)) failure_ = errno;
        }
        while (started_ && length > 0 && failure_ == 0) {
            work_done_.wait(hold, [&] { return !free_slots_.empty() || failure_ != 0; });
            if (failure_ != 0) break;
            const std::size_t slot = free_slots_.back(), piece = std::min(length, slot_size);
            free_slots_.pop_back();
            if (!slots_[slot]) slots_[slot].reset(new std::uint8_t[slot_size]);
            std::memcpy(slots_[slot].get(), bytes, piece);
            writes_.push_back({offset, slot, piece});
            work_came_.notify_one();
            offset += piece;
            bytes += piece;
            length -= piece;
        }
        failure = failure_;
        return failure_ == 0;
    }
    bool finish(int &failure) override {
        std::unique_lock<std::mutex> hold(mutex_);
        ask(~std::uint64_t{0});
        while (!started_ && !ended_ && failure_ == 0) copy_next(hold);
        work_done_.wait(hold, [&] { return (ended_ && free_slots_.size() == slot_count) || failure_ != 0; });
        failure = failure_;
        return failure_ == 0;
    }

  private:
    // The writes waiting for the thread, each in a slot of its own, made
    // once: a block of the walk and its longest line.
    static constexpr std::size_t slot_count = 4, slot_size = std::size_t{68} << 10;
    struct Write {
        std::uint64_t offset;
        std::size_t slot, length;
    };

    static void *run(void *self) {
        static_cast<ThreadMirror *>(self)->work();
        return nullptr;
    }
    void ask(std::uint64_t end) {
        if (end <= asked_) return;
        asked_ = end;
        work_came_.notify_one();
    }
    bool settled(std::uint64_t end) const { return copied_ >= end || ended_ || failure_ != 0; }
    bool may_copy() const { return !ended_ && copied_ < asked_ + lead_; }
    // The writes first: they lie behind the copy, and the reader waits
    // for neither.
    void work() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (failure_ == 0) {
            work_came_.wait(hold, [&] { return stopping_ || !writes_.empty() || may_copy(); });
            if (stopping_) return;
            if (!writes_.empty()) {
                const Write next = writes_.front();
                writes_.pop_front();
                hold.unlock();
                const bool written = write_fully(target_, next.offset, slots_[next.slot].get(), next.length);
                const int error = errno;
                hold.lock();
                free_slots_.push_back(next.slot);
                if (!written) failure_ = error;
            } else {
                copy_next(hold);
            }
            work_done_.notify_all();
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
    std::condition_variable work_came_, work_done_;
    std::uint64_t copied_, asked_ = 0;
    std::deque<Write> writes_;
    std::unique_ptr<std::uint8_t[]> slots_[slot_count];
    std::vector<std::size_t> free_slots_{0, 1, 2, 3};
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
