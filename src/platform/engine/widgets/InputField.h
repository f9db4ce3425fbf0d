#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/widgets/Text.h"

namespace engine {

// A single-line text entry. A press focuses it (Input hands the focused node its text and
// keys); typed text goes in at the caret, filtered by contentType and cut at characterLimit
// (in characters). Losing focus, Enter or Escape ends the edit (onEndEdit).
class InputField : public Node {
public:
    enum class ContentType { Standard, Email };

    explicit InputField(std::string name = {}, Vec2 size = {});

    const std::string& text() const { return text_; }
    // Replaces the text as if it had been typed: filtered, limited, onValueChanged when it changes.
    void setText(std::string_view t);
    void setTextWithoutNotify(std::string_view t);
    void setPlaceholder(std::string_view p);
    const std::string& placeholder() const;

    int characterLimit = 0;  // 0 = no limit
    ContentType contentType = ContentType::Standard;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    Color backgroundColor = Color::white();
    Color outlineColor = Color::rgb(0x9AA0B0);
    Color focusedOutlineColor = Color::rgb(0x4C8DFF);
    Color caretColor = Color::rgb(0x202020);
    float cornerRadius = 16;
    float padding = 24;

    Text* textComponent() const { return textNode_; }
    Text* placeholderComponent() const { return placeholderNode_; }

    bool focused() const;
    void focus();
    // Gives up the focus and reports the edit (onEndEdit), also when the field was not focused
    // (the driver's "type" sets the text, then ends the edit).
    void endEdit();
    size_t caret() const { return caret_; }  // byte offset, on a character boundary

    void setInteractable(bool on) { interactable_ = on; }
    bool interactable() const override { return interactable_; }
    bool acceptsPointer() const override { return true; }
    bool acceptsFocus() const override { return true; }
    bool clipsChildren() const override { return true; }
    void onPointerClick(const PointerEvent& e) override;
    void onTextInput(const std::string& utf8) override;
    void onKey(Key key) override;
    void onFocusChanged(bool focused) override;
    void onDeactivated() override;
    void draw(Renderer& r, const DrawState& s) override;

private:
    // Inserts at the caret what the filters let through; true when anything went in.
    bool insert(std::string_view utf8);
    bool accepts(char32_t cp, std::string_view before, std::string_view after) const;
    void changed();
    void refreshChildren();

    std::string text_;
    size_t caret_ = 0;
    bool interactable_ = true;
    bool editing_ = false;
    Text* textNode_ = nullptr;
    Text* placeholderNode_ = nullptr;
};

}  // namespace engine
