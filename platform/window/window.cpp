// Message constructors, UTF-8 encoding and the nominal window frame shared by the window back ends.
#include "platform/window/window.h"

namespace platform::window {

Message KeyMessage(MessageKind kind, int32_t key, uint32_t modifiers, bool extended, bool repeat,
                   int32_t specific_key) {
    Message m;
    m.kind = kind;
    m.key = key;
    m.specific_key = specific_key != 0 ? specific_key : key;
    m.modifiers = modifiers;
    m.extended = extended;
    m.repeat = repeat;
    return m;
}

Message TextMessage(uint32_t code_point) {
    Message m;
    m.kind = MessageKind::Text;
    m.character = code_point;
    EncodeUtf8(code_point, m.text);
    return m;
}

Message MouseMessage(MessageKind kind, int32_t x, int32_t y, int32_t button, uint32_t modifiers) {
    Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.button = button;
    m.modifiers = modifiers;
    return m;
}

Message WheelMessage(int32_t wheel, int32_t screen_x, int32_t screen_y, uint32_t modifiers) {
    Message m = MouseMessage(MessageKind::MouseWheel, screen_x, screen_y, 0, modifiers);
    m.wheel = wheel;
    return m;
}

Message PointerMessage(MessageKind kind, int32_t pointer_id, int32_t x, int32_t y) {
    Message m = MouseMessage(kind, x, y);
    m.pointer_id = pointer_id;
    return m;
}

Message SizeMessage(int32_t width, int32_t height) {
    Message m;
    m.kind = MessageKind::Resized;
    m.width = width;
    m.height = height;
    return m;
}

Message PlainMessage(MessageKind kind) {
    Message m;
    m.kind = kind;
    return m;
}

uint32_t ControlCharacter(int32_t key, uint32_t modifiers) {
    if (modifiers & k_mod_alt) return 0;
    const bool control = (modifiers & k_mod_control) != 0;
    if (control && key >= 'A' && key <= 'Z') return uint32_t(key - 'A' + 1);
    switch (key) {
        case vk::k_back: return control ? 0x7F : 0x08;
        case vk::k_return: return control ? 0x0A : 0x0D;
        case vk::k_tab: return control ? 0 : 0x09;
        case vk::k_escape: return 0x1B;
        default: return 0;
    }
}

Message InjectedKeyMessage(int32_t key, bool down) {
    const MessageKind kind = down ? MessageKind::KeyDown : MessageKind::KeyUp;
    switch (key) {
        case vk::k_lshift:
        case vk::k_rshift: return KeyMessage(kind, vk::k_shift, 0, false, false, key);
        case vk::k_lcontrol: return KeyMessage(kind, vk::k_control, 0, false, false, key);
        case vk::k_rcontrol: return KeyMessage(kind, vk::k_control, 0, true, false, key);
        case vk::k_lalt: return KeyMessage(kind, vk::k_alt, 0, false, false, key);
        case vk::k_ralt: return KeyMessage(kind, vk::k_alt, 0, true, false, key);
        default: return KeyMessage(kind, key);
    }
}

int EncodeUtf8(uint32_t c, char out[8]) {
    // Surrogates and values past the Unicode range cannot be encoded; they become U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    int n = 0;
    if (c < 0x80) {
        out[n++] = char(c);
    } else if (c < 0x800) {
        out[n++] = char(0xC0 | (c >> 6));
        out[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[n++] = char(0xE0 | (c >> 12));
        out[n++] = char(0x80 | ((c >> 6) & 0x3F));
        out[n++] = char(0x80 | (c & 0x3F));
    } else {
        out[n++] = char(0xF0 | (c >> 18));
        out[n++] = char(0x80 | ((c >> 12) & 0x3F));
        out[n++] = char(0x80 | ((c >> 6) & 0x3F));
        out[n++] = char(0x80 | (c & 0x3F));
    }
    out[n] = 0;
    return n;
}

FrameExtents NominalFrame(const WindowStyle& style) {
    if (!style.decorated || style.fullscreen) return {};
    constexpr int32_t caption = 23;
    const int32_t border = style.resizable ? 8 : 3;
    return {border, caption + border, border, border};
}

}  // namespace platform::window
