#pragma once
#include <functional>
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/widgets/Text.h"

// A praise comment over the board: pops in, holds, fades out. Durations follow the board's
// speed factor. The node's own opacity is its fade group.
class CommentUI : public engine::Node {
public:
    explicit CommentUI(std::string name);

    // Pops the comment in; onComplete runs 1.1 x dm s later, while it is still fading out,
    // so that the next queued comment can start.
    virtual void show(std::function<void()> onComplete);
    virtual void hide();
    virtual void resetFx();

protected:
    void killAnimations();
};

// A comment that shows a count ("combo 3").
class CommentUICounter : public CommentUI {
public:
    explicit CommentUICounter(std::string name) : CommentUI(std::move(name)) {}
    engine::Ref<engine::Text> textCount;
    void show(int count, std::function<void()> onComplete);
    using CommentUI::show;
};
