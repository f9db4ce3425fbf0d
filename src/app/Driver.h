#pragma once
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

class LineSource;

// The command-script driver: JSON lines in, one JSON line out per command. Game parts add
// their own commands, snapshot members and `until` conditions as they land.
class Driver {
public:
    using Json = nlohmann::ordered_json;
    // An immediate command: answers at once. Return an object; {"ok":false,"error":..} on failure.
    using Command = std::function<Json(const Json& cmd)>;
    using Member = std::function<Json()>;
    // `until` conditions: "idle", "scene:Game", "popup:ID", "no-popup"; arg is the part after ':'.
    using Condition = std::function<bool(const std::string& arg)>;

    struct Host {
        std::function<double()> runClock;         // the "time" of answers
        std::function<bool(const std::string&)> screenshot;  // false: no window
        std::function<void()> quit;               // quit hooks and save
    };

    Driver(LineSource& in, std::ostream& out, Host host);
    ~Driver();

    static Driver* current();
    static void addCommand(const std::string& name, Command c);
    static void addMember(const std::string& name, Member m);
    static void addCondition(const std::string& name, Condition c);
    static void removeCommand(const std::string& name);
    static Json ok();
    static Json fail(const std::string& why);

    enum class Step { RunFrame, Finished };
    // Runs commands until one needs frames (RunFrame) or the script is over or quit was
    // asked (Finished). wait: block for the next line when none is ready (headless).
    Step pump(bool wait);
    // Called after each frame with that frame's real time, so timed commands progress.
    void afterFrame(double realDt);
    bool quitRequested() const { return quit_; }

    Json snapshot() const;
    Json execute(const Json& cmd);  // immediate part of a command, for tests

private:
    Json handleLine(const std::string& line, bool& needsFrames);
    void answer(const Json& j);
    bool conditionHolds(const std::string& what, std::string* error) const;

    LineSource& in_;
    std::ostream& out_;
    Host host_;
    bool quit_ = false;
    // the timed command in progress
    enum class Pending { None, Advance, Frames, Until } pending_ = Pending::None;
    double remaining_ = 0;
    long framesLeft_ = 0;
    std::string untilWhat_;
};

}  // namespace app
