/*
 * Runs a script of JSON commands against the live engine and writes one answer line per command.
 * The owner calls pump, runs a frame when told to, then calls afterFrame. Commands that need no
 * frames are answered inside pump; the timed ones keep their progress in pending_ and are answered
 * by afterFrame, and pump reads no further line meanwhile. Commands, snapshot members and
 * conditions sit in one registry shared by the whole process, so they outlast a single driver.
 */
#include "app/Driver.h"

#include <cmath>

#include "app/LineSource.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"

namespace app {

namespace {
// The driver constructed last. Its destructor sets this to null; an earlier driver that is still
// alive is not put back.
Driver* g_driver = nullptr;
struct Registry {
    std::map<std::string, Driver::Command> commands;
    // A vector, not a map, so that snapshot lists the members in the order they were first added.
    std::vector<std::pair<std::string, Driver::Member>> members;
    std::map<std::string, Driver::Condition> conditions;
};
// Built on first use, so parts may register from static initialisers whatever order those run in.
Registry& reg() {
    static Registry r;
    return r;
}

// Null has two meanings: with err set the name was wrong or missing, with err empty the store is
// known but its pointer is null. Callers tell the two apart by err.
platform::PrefStore* storeNamed(const Driver::Json& cmd, std::string& err) {
    std::string name = cmd.value("store", std::string{});
    auto& s = platform::services();
    if (name == "plain") return s.plain;
    if (name == "encrypted") return s.encrypted;
    err = "store must be \"plain\" or \"encrypted\"";
    return nullptr;
}

Driver::Json prefValueJson(const platform::PrefValue& v) {
    switch (v.type) {
        case platform::PrefType::Int: return v.i;
        case platform::PrefType::Float:
        case platform::PrefType::Double: return v.d;
        case platform::PrefType::String: return v.s;
    }
    // A type outside the cases becomes JSON null.
    return nullptr;
}
}  // namespace

Driver::Driver(LineSource& in, std::ostream& out, Host host) : in_(in), out_(out), host_(std::move(host)) {
    g_driver = this;
}

Driver::~Driver() {
    if (g_driver == this) g_driver = nullptr;
}

Driver* Driver::current() { return g_driver; }
void Driver::addCommand(const std::string& name, Command c) { reg().commands[name] = std::move(c); }
void Driver::removeCommand(const std::string& name) { reg().commands.erase(name); }
// Adding a name again replaces the function in place, so the member keeps its position in the
// snapshot.
void Driver::addMember(const std::string& name, Member m) {
    for (auto& [n, f] : reg().members)
        if (n == name) {
            f = std::move(m);
            return;
        }
    reg().members.emplace_back(name, std::move(m));
}
void Driver::addCondition(const std::string& name, Condition c) { reg().conditions[name] = std::move(c); }

Driver::Json Driver::ok() { return Json{{"ok", true}}; }
Driver::Json Driver::fail(const std::string& why) { return Json{{"ok", false}, {"error", why}}; }

// Bytes that are not valid UTF-8 are replaced instead of making dump throw. The flush lets a
// reader at the other end of a pipe see the answer before the next command is sent.
void Driver::answer(const Json& j) {
    out_ << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    out_.flush();
}

Driver::Json Driver::snapshot() const {
    auto& w = engine::world();
    Json s;
    s["ok"] = true;
    s["time"] = host_.runClock ? host_.runClock() : w.time().realtimeSinceStartup;
    s["scene"] = w.scenes().activeScene();
    // Reserves the key and its place; a member registered as "board" overwrites the null in the
    // loop below.
    s["board"] = nullptr;
    for (auto& [name, f] : reg().members) {
        try {
            s[name] = f();
        } catch (const std::exception& e) {
            // One throwing member costs only its own value; the others are still reported.
            s[name] = nullptr;
            platform::log::error(std::string("snapshot member ") + name + " failed: " + e.what());
        }
    }
    return s;
}

// Splits at the first colon: "scene:Game" gives name "scene" and arg "Game", and without a colon
// arg is empty. "scene" is handled before the registry, so a condition registered under that name
// is never reached. error, which may be null, is set only for an unknown name, not for a condition
// that is merely false.
bool Driver::conditionHolds(const std::string& what, std::string* error) const {
    std::string name = what, arg;
    if (auto colon = what.find(':'); colon != std::string::npos) {
        name = what.substr(0, colon);
        arg = what.substr(colon + 1);
    }
    if (name == "scene") return engine::world().scenes().activeScene() == arg && !engine::world().scenes().loading();
    auto it = reg().conditions.find(name);
    if (it == reg().conditions.end()) {
        if (error) *error = "unknown condition: " + what;
        return false;
    }
    return it->second(arg);
}

// Goes through text so that tests meet the same parsing and checks as a script line. A timed
// command still sets pending_, but the result returned here is its starting answer.
Driver::Json Driver::execute(const Json& cmd) {
    bool needsFrames = false;
    return handleLine(cmd.dump(), needsFrames);
}

// The result is the final answer unless needsFrames comes back true; then pending_ is set and
// afterFrame writes the answer. Built-in names are compared before the registry, so a registered
// command cannot replace one.
Driver::Json Driver::handleLine(const std::string& line, bool& needsFrames) {
    needsFrames = false;
    Json cmd = Json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return fail("not JSON");
    if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) return fail("missing \"cmd\"");
    const std::string name = cmd["cmd"].get<std::string>();
    auto& w = engine::world();
    auto timeNow = [&] { return host_.runClock ? host_.runClock() : w.time().realtimeSinceStartup; };
    try {
        if (name == "advance") {
            if (!cmd.contains("seconds") || !cmd["seconds"].is_number()) return fail("\"seconds\" must be a number");
            double s = cmd["seconds"].get<double>();
            // The limit is one week in seconds. NaN would slip through both comparisons, hence
            // isfinite.
            if (!std::isfinite(s) || s < 0 || s > 86400 * 7) return fail("\"seconds\" out of range");
            pending_ = Pending::Advance;
            remaining_ = s;
            // Advancing by 0 seconds runs no frame and is answered at once, so pending_ must go
            // back to None.
            needsFrames = s > 0;
            if (!needsFrames) pending_ = Pending::None;
            return Json{{"ok", true}, {"time", timeNow()}};
        }
        if (name == "frames") {
            if (!cmd.contains("count") || !cmd["count"].is_number_integer()) return fail("\"count\" must be an integer");
            long n = cmd["count"].get<long>();
            // One week of frames at 60 per second, 36,288,000.
            if (n < 0 || n > 60L * 86400 * 7) return fail("\"count\" out of range");
            pending_ = Pending::Frames;
            framesLeft_ = n;
            needsFrames = n > 0;
            if (!needsFrames) pending_ = Pending::None;
            return Json{{"ok", true}, {"time", timeNow()}};
        }
        if (name == "until") {
            if (!cmd.contains("what") || !cmd["what"].is_string()) return fail("\"what\" must be a text");
            double timeout = cmd.value("timeout", 10.0);
            if (!std::isfinite(timeout) || timeout < 0 || timeout > 86400 * 7) return fail("\"timeout\" out of range");
            std::string err;
            untilWhat_ = cmd["what"].get<std::string>();
            // A condition that already holds is answered without running a frame.
            if (conditionHolds(untilWhat_, &err)) return Json{{"ok", true}, {"time", timeNow()}};
            if (!err.empty()) return fail(err);
            pending_ = Pending::Until;
            remaining_ = timeout;
            // Holds even for a timeout of 0: one frame runs and the condition is tested once more
            // before the timeout is reported.
            needsFrames = true;
            return Json{{"ok", true}, {"time", timeNow()}};
        }
        if (name == "state") return snapshot();
        if (name == "prefs") {
            std::string err;
            auto* store = storeNamed(cmd, err);
            if (!store) return fail(err.empty() ? "store not available" : err);
            Json values = Json::object();
            // A key whose get yields nothing is left out of the answer.
            for (auto& k : store->keys())
                if (auto v = store->get(k)) values[k] = prefValueJson(*v);
            return Json{{"ok", true}, {"values", values}};
        }
        if (name == "set_pref") {
            std::string err;
            auto* store = storeNamed(cmd, err);
            if (!store) return fail(err.empty() ? "store not available" : err);
            if (!cmd.contains("key") || !cmd["key"].is_string() || cmd["key"].get<std::string>().empty())
                return fail("\"key\" must be a non-empty text");
            std::string key = cmd["key"].get<std::string>();
            std::string type = cmd.value("type", std::string{});
            if (!cmd.contains("value")) return fail("missing \"value\"");
            const Json& v = cmd["value"];
            if (type == "int") {
                if (!v.is_number_integer()) return fail("value must be an integer");
                // Read wide first, so that 2147483648 is refused below instead of wrapping in the
                // cast to int.
                long long x = v.get<long long>();
                if (x < INT32_MIN || x > INT32_MAX) return fail("value out of int range");
                store->setInt(key, static_cast<int>(x));
            } else if (type == "float" || type == "double") {
                if (!v.is_number()) return fail("value must be a number");
                double x = v.get<double>();
                if (!std::isfinite(x)) return fail("value must be finite");
                if (type == "float") store->setFloat(key, static_cast<float>(x));
                else store->setDouble(key, x);
            } else if (type == "string") {
                if (!v.is_string()) return fail("value must be a text");
                store->setString(key, v.get<std::string>());
            } else {
                return fail("type must be int, float, double or string");
            }
            // The value has already been handed to the store here, and a failed save does not take
            // it back.
            if (!store->save()) return fail("save failed");
            return ok();
        }
        if (name == "clock") {
            if (!cmd.contains("local") || !cmd["local"].is_string()) return fail("\"local\" must be a text");
            if (!w.wallClock().setLocal(cmd["local"].get<std::string>())) return fail("\"local\" must be YYYY-MM-DDTHH:MM:SS");
            return ok();
        }
        if (name == "screenshot") {
            if (!cmd.contains("path") || !cmd["path"].is_string() || cmd["path"].get<std::string>().empty())
                return fail("\"path\" must be a non-empty text");
            if (!host_.screenshot || !host_.screenshot(cmd["path"].get<std::string>()))
                return fail("no window to take a screenshot of");
            return ok();
        }
        if (name == "quit") {
            // Only sets the flag: pump still writes this answer, then its loop ends with Finished
            // and later lines stay unread.
            quit_ = true;
            return ok();
        }
        auto it = reg().commands.find(name);
        if (it != reg().commands.end()) return it->second(cmd);
        return fail("unknown command: " + name);
    } catch (const std::exception& e) {
        // Values of the wrong JSON type and failing registered commands end here. Clearing the
        // timed state keeps pump from running frames for a command already answered as failed.
        pending_ = Pending::None;
        needsFrames = false;
        return fail(std::string("bad command: ") + e.what());
    }
}

Driver::Step Driver::pump(bool wait) {
    if (pending_ != Pending::None) return Step::RunFrame;
    while (!quit_) {
        auto line = in_.next(wait);
        // No line and not ended means that nothing is ready yet, so the program goes on with a
        // frame.
        if (!line) return in_.ended() ? Step::Finished : Step::RunFrame;
        if (line->find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines are not commands
        bool needsFrames = false;
        Json ans = handleLine(*line, needsFrames);
        if (needsFrames) return Step::RunFrame;  // timed commands answer when they end
        answer(ans);
    }
    return Step::Finished;
}

void Driver::afterFrame(double realDt) {
    auto finish = [&](Json j) {
        pending_ = Pending::None;
        answer(j);
    };
    auto timeNow = [&] { return host_.runClock ? host_.runClock() : engine::world().time().realtimeSinceStartup; };
    switch (pending_) {
        case Pending::None: break;
        case Pending::Advance:
            remaining_ -= realDt;
            // The tolerance absorbs rounding: taking 0.1 from 1.0 ten times leaves about 1.4e-16,
            // which would otherwise cost an extra frame.
            if (remaining_ <= 1e-6) finish(Json{{"ok", true}, {"time", timeNow()}});
            break;
        case Pending::Frames:
            if (--framesLeft_ <= 0) finish(Json{{"ok", true}, {"time", timeNow()}});
            break;
        case Pending::Until: {
            remaining_ -= realDt;
            std::string err;
            // Tested before the timeout, so a condition that comes true in the last frame counts
            // as success.
            if (conditionHolds(untilWhat_, &err)) finish(Json{{"ok", true}, {"time", timeNow()}});
            else if (remaining_ <= 1e-6) finish(fail("timeout"));
            break;
        }
    }
}

}  // namespace app
