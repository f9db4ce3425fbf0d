/*
 * Draws the meta rewards' pictures by adding circles, rounded images and text under a parent node.
 * Sizes and offsets are fractions of the size passed in, so a picture scales as a whole. y grows
 * downwards, and later children cover earlier ones, so the order of the calls is the order of the
 * layers. Callers animate some of the returned nodes, and the child name "Lid" is looked up from
 * outside.
 */
#include "meta/MetaArt.h"

#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace meta::art {

Node* addCashIcon(Node& parent, std::string name, Vantor::Currency currency, float size, Vec2 pos) {
    auto* n = parent.add<Node>(std::move(name));
    n->setPosition(pos);
    n->setSize({size, size});
    if (currency == Vantor::Currency::Amazon) {
        // The dark lip goes first and slightly lower, so it shows as an edge below the face: at
        // size 100 it sits 6 down.
        addImage(*n, "Lip", AMAZON_DARK, {size, size * 0.7f}, {0, size * 0.06f}, size * 0.12f);
        addImage(*n, "Face", AMAZON_ORANGE, {size, size * 0.7f}, {}, size * 0.12f);
        addImage(*n, "Stripe", Color(1, 1, 1, 0.35f), {size, size * 0.1f}, {0, -size * 0.14f});
    } else {
        addCircle(*n, "Lip", PAYPAL_DARK, size, {0, size * 0.05f});
        addCircle(*n, "Face", PAYPAL_BLUE, size);
        addCircle(*n, "Ring", Color(1, 1, 1, 0.18f), size * 0.78f);
    }
    addText(*n, "Sign", "$", size * 0.56f, {size, size}, {0, -size * 0.02f}, Color::white(), true);
    return n;
}

Node* addTick(Node& parent, std::string name, float size, Vec2 pos) {
    auto* n = parent.add<Node>(std::move(name));
    n->setPosition(pos);
    n->setSize({size, size});
    addCircle(*n, "Disc", DONE_GREEN, size);
    // The strokes are bars turned about their own centres: the short one falls to the right at 45
    // degrees, the long one rises at 50, and the offsets make them meet at the bottom.
    auto* shortStroke = addImage(*n, "TickShort", Color::white(), {size * 0.3f, size * 0.12f}, {-size * 0.14f, size * 0.06f}, size * 0.05f);
    shortStroke->setRotation(45);
    auto* longStroke = addImage(*n, "TickLong", Color::white(), {size * 0.5f, size * 0.12f}, {size * 0.08f, -size * 0.02f}, size * 0.05f);
    longStroke->setRotation(-50);
    return n;
}

Node* addWheelFace(Node& parent, std::string name, float diameter, Vec2 pos) {
    static constexpr Color wedges[] = {Color::rgb(0xFF5C6C), Color::rgb(0xFFD84D), Color::rgb(0x3DD68C), Color::rgb(0x5EE6FF),
                                       Color::rgb(0x8C6CFF), Color::rgb(0xFF8A3D), Color::rgb(0x2F7BF5), Color::rgb(0xF06CD8)};
    // The rim is a sibling of the face, not a child, so it stays still when the returned node
    // turns. It is added first to lie behind the wedges, and its name is built before name is
    // moved from below.
    addCircle(parent, name + "Rim", palette::GOLD_DARK, diameter + diameter * 0.08f, pos);
    auto* face = parent.add<Node>(std::move(name));
    face->setPosition(pos);
    face->setSize({diameter, diameter});
    // Each wedge is a full circle filled for an eighth, 45 degrees, so turning it back by another
    // 22.5 centres it on its slot. Slot 2 is turned to -112.5 and covers up to -67.5, with its
    // middle at -90.
    for (int k = 0; k < 8; ++k) {
        auto* w = addCircle(*face, "Wedge" + std::to_string(k), wedges[k], diameter);
        w->fillMethod = Image::FillMethod::Radial360;
        w->fillAmount = 1.f / 8.f;
        // Slot k is centred at -45k degrees, so it sits under the pointer at a wheel angle of 45k.
        w->setRotation(-45.f * static_cast<float>(k) - 22.5f);
    }
    // Added last to cover the point where the wedges meet.
    addCircle(*face, "Hub", palette::GOLD, diameter * 0.16f);
    return face;
}

Node* addMissionIcon(Node& parent, std::string name, float size, Vec2 pos) {
    auto* n = parent.add<Node>(std::move(name));
    n->setPosition(pos);
    n->setSize({size, size});
    addImage(*n, "Board", Color::rgb(0xC98B4B), {size * 0.74f, size * 0.9f}, {}, size * 0.08f);
    addImage(*n, "Paper", Color::white(), {size * 0.6f, size * 0.72f}, {0, size * 0.05f}, size * 0.04f);
    addImage(*n, "Clip", palette::TEXT_DARK, {size * 0.3f, size * 0.12f}, {0, -size * 0.4f}, size * 0.04f);
    for (int i = 0; i < 3; ++i) {
        // Rows are a fifth of the size apart: at size 100 they lie at y -14, 6 and 26, all within
        // the paper.
        const float y = -size * 0.14f + i * size * 0.2f;
        addTick(*n, "Tick" + std::to_string(i), size * 0.14f, {-size * 0.17f, y});
        addImage(*n, "Line" + std::to_string(i), palette::TEXT_MUTED, {size * 0.26f, size * 0.06f}, {size * 0.1f, y}, size * 0.03f);
    }
    return n;
}

Node* addGiftBox(Node& parent, std::string name, Vantor::Currency currency, float size, Vec2 pos) {
    const bool am = currency == Vantor::Currency::Amazon;
    const Color body = am ? AMAZON_ORANGE : PAYPAL_BLUE;
    const Color dark = am ? AMAZON_DARK : PAYPAL_DARK;
    auto* n = parent.add<Node>(std::move(name));
    n->setPosition(pos);
    n->setSize({size, size});
    // The body reaches from -0.12 to 0.46 of the size and the lid's face from -0.31 to -0.09, so
    // the closed lid overlaps the body by 0.03 and leaves no gap.
    addImage(*n, "Body", body, {size * 0.8f, size * 0.58f}, {0, size * 0.17f}, size * 0.06f);
    addImage(*n, "Ribbon", palette::GOLD, {size * 0.14f, size * 0.58f}, {0, size * 0.17f});
    // The lid's face, ribbon and bow are children of this node, so moving or turning it carries
    // them along. UIDirectorIntervalGift finds it by this name and resets it to the position set
    // here.
    auto* lid = n->add<Node>("Lid");
    lid->setSize({size * 0.92f, size * 0.24f});
    lid->setPosition({0, -size * 0.2f});
    addImage(*lid, "Face", dark, {size * 0.92f, size * 0.22f}, {}, size * 0.05f);
    addImage(*lid, "Ribbon", palette::GOLD, {size * 0.14f, size * 0.22f});
    addCircle(*lid, "BowA", palette::GOLD, size * 0.2f, {-size * 0.1f, -size * 0.16f});
    addCircle(*lid, "BowB", palette::GOLD, size * 0.2f, {size * 0.1f, -size * 0.16f});
    return n;
}

Image* addBar(Node& parent, std::string name, Vec2 size, Vec2 pos, Color fill) {
    // The track takes its name before name is moved into the fill, and lies behind it at the same
    // size and place.
    addImage(parent, name + "Track", palette::PANEL_INNER, size, pos, size.y * 0.5f);
    auto* f = addImage(parent, std::move(name), fill, size, pos, size.y * 0.5f);
    f->fillMethod = Image::FillMethod::Horizontal;
    // Starts empty; the caller sets the progress on the returned image.
    f->fillAmount = 0;
    return f;
}

}  // namespace meta::art
