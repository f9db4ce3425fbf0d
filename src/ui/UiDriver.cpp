/*
 * Makes the interface operable by node name through app::Driver. registerUiDriver adds the
 * commands, members and conditions; a command reads its arguments from JSON, finds its nodes with
 * findAll or findTopActive, and answers with ok or with fail and a text saying what stood in the
 * way. The searches return matches in drawing order and include inactive nodes, so each caller
 * filters for itself and prefers the last, top-most match. The click goes through hit testing and
 * the pointer input, so a covered node is refused, while typing sets the field's text directly.
 */
#include "ui/UiDriver.h"

#include <algorithm>

#include "app/Driver.h"
#include "platform/engine/Input.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/InputField.h"
#include "platform/engine/widgets/Text.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"
#include "ui/Popup.h"

using namespace engine;
using Json = app::Driver::Json;

namespace ui::driver {

namespace {
// Empty names are dropped, so "/A//N" gives A and N, and "/" gives nothing. The parts are views
// into path, whose characters must outlive them.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        // When no slash is left, slash equals the size, so this goes one past it and ends the
        // loop.
        start = slash + 1;
    }
    return parts;
}

// Other nodes may lie between the named ones: "A/N" also matches N inside X inside A. Taking the
// nearest fitting ancestor for each name is enough, because it leaves the most ancestors for the
// names still wanted.
bool matches(const Node& n, const std::vector<std::string_view>& parts) {
    if (parts.empty() || n.name() != parts.back()) return false;
    // The earlier names must appear among the ancestors, in order from the top down.
    size_t want = parts.size() - 1;
    for (const Node* p = n.parent(); p && want > 0; p = p->parent())
        if (p->name() == parts[want - 1]) --want;
    return want == 0;
}

// Adds a parent before its children and the children by index. A destroyed node hides its whole
// subtree, but an inactive one is still listed.
void collect(Node& n, const std::vector<std::string_view>& parts, std::vector<Node*>& out) {
    if (n.isDestroyed()) return;
    if (matches(n, parts)) out.push_back(&n);
    for (size_t i = 0; i < n.childCount(); ++i)
        if (Node* c = n.child(i)) collect(*c, parts, out);
}

// An empty result means failure, and only then is err set. That is unambiguous because an empty
// name is itself refused.
std::string requireName(const Json& cmd, const char* member, std::string& err) {
    if (!cmd.contains(member) || !cmd[member].is_string() || cmd[member].get<std::string>().empty()) {
        err = std::string("\"") + member + "\" must be a non-empty text";
        return {};
    }
    return cmd[member].get<std::string>();
}

// The filters run one after the other so that the reply tells a missing node from an invisible, a
// disabled or a covered one.
Json click(const Json& cmd) {
    std::string err;
    const std::string name = requireName(cmd, "name", err);
    if (name.empty()) return app::Driver::fail(err);
    auto& w = world();
    std::vector<Node*> all = findAll(w.root(), name);
    std::vector<Node*> active, visible;
    for (Node* n : all)
        if (n->activeInHierarchy()) active.push_back(n);
    if (active.empty()) return app::Driver::fail("no active node named " + name);
    for (Node* n : active)
        if (n->visibleInHierarchy()) visible.push_back(n);
    if (visible.empty()) return app::Driver::fail(name + " is not visible");
    // Only the top-most visible match is tried; if it is disabled, a lower one of the same name
    // does not stand in for it.
    Node* target = visible.back();
    if (!target->interactableInHierarchy()) return app::Driver::fail(name + " is not interactable");
    Vec2 centre = target->worldPosition();
    Node* hit = nullptr;
    Node* handler = hitTest(w.root(), centre, &hit);
    // The press must reach the node itself, a handler inside it, or the handler it belongs to.
    bool reaches = handler && (handler == target || target->isAncestorOf(handler) || handler == pointerHandlerOf(target));
    if (!reaches) {
        // With no handler at that point, the node that was hit there is named instead, if there is
        // one.
        Node* cover = handler ? handler : hit;
        return app::Driver::fail(name + " is covered" + (cover ? " by " + cover->name() : std::string(" (nothing takes a press there)")));
    }
    auto& in = w.input();
    // Press and release come in one call at the same point, with no frame between them.
    in.pointerDown(w.root(), centre);
    if (!in.pointerUp(w.root(), centre)) return app::Driver::fail(name + " did not take the click");
    return app::Driver::ok();
}

// Without "under" the whole world is read. An inactive node cuts off its subtree, whereas a label
// that is merely invisible is left out and its children are still visited.
Json texts(const Json& cmd) {
    Node* under = &world().root();
    if (cmd.contains("under")) {
        std::string err;
        const std::string name = requireName(cmd, "under", err);
        if (name.empty()) return app::Driver::fail(err);
        under = findTopActive(name);
        if (!under) return app::Driver::fail("no active node named " + name);
    }
    Json out = Json::object();
    struct Walk {
        static void run(Node& n, Json& out) {
            if (!n.activeInHierarchy() || n.isDestroyed()) return;
            if (auto* t = dynamic_cast<Text*>(&n); t && t->visibleInHierarchy()) {
                // Repeated names get "#2", "#3", ... so that no label hides another.
                std::string key = t->name();
                // Three labels named "Label" become "Label", "Label#2" and "Label#3", numbered in
                // drawing order.
                for (int k = 2; out.contains(key); ++k) key = t->name() + "#" + std::to_string(k);
                out[key] = t->plainText();
            }
            for (size_t i = 0; i < n.childCount(); ++i)
                if (Node* c = n.child(i)) run(*c, out);
        }
    };
    Walk::run(*under, out);
    return Json{{"ok", true}, {"texts", out}};
}

// Unlike the name, the text may be empty.
Json type(const Json& cmd) {
    std::string err;
    const std::string name = requireName(cmd, "name", err);
    if (name.empty()) return app::Driver::fail(err);
    if (!cmd.contains("text") || !cmd["text"].is_string()) return app::Driver::fail("\"text\" must be a text");
    InputField* field = nullptr;
    // No break here: a later match overwrites an earlier one, so the top-most active field wins.
    for (Node* n : findAll(world().root(), name))
        if (auto* f = dynamic_cast<InputField*>(n); f && f->activeInHierarchy()) field = f;
    if (!field) return app::Driver::fail("no active input field named " + name);
    if (!field->interactableInHierarchy()) return app::Driver::fail(name + " is not interactable");
    field->setText(cmd["text"].get<std::string>());
    return app::Driver::ok();
}

}  // namespace

// The root itself can match. A path without any name finds nothing, and the pointers returned do
// not own their nodes.
std::vector<Node*> findAll(Node& root, std::string_view path) {
    std::vector<Node*> out;
    auto parts = split(path);
    if (!parts.empty()) collect(root, parts, out);
    return out;
}

// Walks backwards past inactive matches, so an active node below an inactive one is still found.
// Visibility is not checked.
Node* findTopActive(std::string_view path) {
    auto all = findAll(world().root(), path);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->activeInHierarchy()) return *it;
    return nullptr;
}

}  // namespace ui::driver

void registerUiDriver() {
    using app::Driver;
    Driver::addCommand("click", ui::driver::click);
    Driver::addCommand("texts", ui::driver::texts);
    Driver::addCommand("type", ui::driver::type);
    Driver::addCommand("back", [](const Json&) {
        // The key is seen on the next frame.
        world().input().queueBack();
        return Driver::ok();
    });
    Driver::addMember("popups", [] {
        Json list = Json::array();
        for (const auto& id : Popup::activePopups()) list.push_back(id);
        return list;
    });
    // The value is JSON null when there is no global canvas, no toast, or none showing.
    Driver::addMember("toast", []() -> Json {
        CanvasGlobal* cg = CanvasGlobal::instance;
        Toast* t = cg ? cg->toast.get() : nullptr;
        if (!t || !t->showing()) return nullptr;
        return t->message();
    });
    // A popup counts once it has finished opening, so its buttons can be pressed.
    Driver::addCondition("popup", [](const std::string& id) {
        Popup* p = Popup::findActive(id);
        return p && p->isOpened();
    });
    // Ignores its argument and reads the same list as the "popups" member.
    Driver::addCondition("no-popup", [](const std::string&) { return Popup::activePopups().empty(); });
}
