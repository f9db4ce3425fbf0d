/*
 * A detached thread reads lines from a stream into a mutex-guarded queue, and next() takes them
 * out in order. Reader and object share one State, so the queue outlives whichever of them goes
 * first. The end of input is a flag set after the last line, so lines still queued are handed out
 * before ended() turns true.
 */
#include "app/LineSource.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace app {

struct LineSource::State {
    std::unique_ptr<std::istream> owned;
    std::istream* in = nullptr;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> lines;
    bool eof = false;
};

LineSource::LineSource(std::unique_ptr<std::istream> owned) : st_(std::make_shared<State>()) {
    st_->owned = std::move(owned);
    st_->in = st_->owned.get();
    start();
}

LineSource::LineSource(std::istream& borrowed) : st_(std::make_shared<State>()) {
    // The reader uses this stream without owning it, so the stream must stay alive until reading
    // ends, even past the destructor.
    st_->in = &borrowed;
    start();
}

LineSource::~LineSource() = default;

void LineSource::start() {
    std::thread([st = st_] {
        std::string line;
        while (st->in && std::getline(*st->in, line)) {
            std::lock_guard<std::mutex> lk(st->m);
            st->lines.push_back(std::move(line));
            st->cv.notify_all();
        }
        std::lock_guard<std::mutex> lk(st->m);
        st->eof = true;
        st->cv.notify_all();
    }).detach();
}

std::optional<std::string> LineSource::next(bool wait) {
    std::unique_lock<std::mutex> lk(st_->m);
    // Without wait an empty queue gives nullopt at once, which alone does not mean the end;
    // ended() tells the two apart.
    if (wait) st_->cv.wait(lk, [&] { return !st_->lines.empty() || st_->eof; });
    if (st_->lines.empty()) return std::nullopt;
    std::string s = std::move(st_->lines.front());
    st_->lines.pop_front();
    return s;
}

bool LineSource::ended() const {
    std::lock_guard<std::mutex> lk(st_->m);
    return st_->eof && st_->lines.empty();
}

}  // namespace app
