#pragma once
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace app {

// Lines of a command script, read on a thread of their own so that a windowed game keeps
// drawing while standard input is quiet.
class LineSource {
public:
    explicit LineSource(std::unique_ptr<std::istream> owned);
    explicit LineSource(std::istream& borrowed);
    ~LineSource();
    // A line if one is ready; with wait, blocks until a line or the end arrives.
    std::optional<std::string> next(bool wait);
    bool ended() const;  // no more lines will come and none is queued

private:
    struct State;
    void start();
    std::shared_ptr<State> st_;  // shared with the reader thread, which may outlive us on a blocked terminal
};

}  // namespace app
