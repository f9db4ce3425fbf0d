#pragma once
// The command-script driver answering a fixture's commands in-process, made on first use.
#include <memory>
#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/LineSource.h"

namespace testsupport {

class InProcessDriver {
public:
    app::Driver::Json run(const app::Driver::Json& cmd) {
        if (!driver_) {
            lines_ = std::make_unique<app::LineSource>(std::make_unique<std::istringstream>());
            driver_ = std::make_unique<app::Driver>(*lines_, answers_, app::Driver::Host{});
        }
        return driver_->execute(cmd);
    }
    bool click(const std::string& name) { return run({{"cmd", "click"}, {"name", name}}).value("ok", false); }
    // The toast on screen, "" when none.
    std::string toastText() {
        auto s = run({{"cmd", "state"}});
        return s["toast"].is_null() ? std::string{} : s["toast"].get<std::string>();
    }
    // Before the world goes: the driver answers from it.
    void reset() {
        driver_.reset();
        lines_.reset();
    }

private:
    std::ostringstream answers_;
    std::unique_ptr<app::LineSource> lines_;
    std::unique_ptr<app::Driver> driver_;
};

}  // namespace testsupport
