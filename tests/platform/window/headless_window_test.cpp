// The headless window system: message order, recorded window state, size messages, failures; message helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/window/headless/headless_window.h"

using namespace platform::window;

namespace {

TEST(HeadlessWindow, MessagesComeOutInTheOrderTheyWentIn) {
    HeadlessWindowSystem sys;
    sys.Push(KeyMessage(MessageKind::KeyDown, 'A'));
    sys.Push(TextMessage('a'));
    sys.Push(PlainMessage(MessageKind::CloseRequested));
    Message m;
    ASSERT_TRUE(sys.PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::KeyDown);
    EXPECT_EQ(m.specific_key, 'A');  // defaults to the key
    ASSERT_TRUE(sys.PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Text);
    ASSERT_TRUE(sys.PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::CloseRequested);
    EXPECT_FALSE(sys.PollMessage(&m));
}

TEST(HeadlessWindow, WindowRecordsWhatIsDoneToItAndReportsItsOwnResizes) {
    HeadlessWindowSystem sys(1280, 720, 75.0f);
    ASSERT_EQ(sys.Displays().size(), 1u);
    EXPECT_EQ(sys.Displays()[0].bounds, (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(sys.Displays()[0].refresh_hz, 75.0f);
    WindowDesc desc;
    desc.title = "t";
    desc.client = {10, 20, 300, 200};
    std::string error;
    std::unique_ptr<IWindow> w = sys.CreateWindow(desc, &error);
    ASSERT_TRUE(w);
    EXPECT_EQ(sys.Window(), w.get());
    EXPECT_EQ(w->NativeHandle(), nullptr);
    EXPECT_FALSE(w->Visible());
    w->SetCaption("caption");
    EXPECT_EQ(w->Caption(), "caption");
    // Moving alone is not a resize; a new size is.
    w->SetClientRect({50, 60, 300, 200});
    EXPECT_EQ(sys.Pending(), 0u);
    w->SetClientRect({50, 60, 400, 250});
    Message m;
    ASSERT_TRUE(sys.PollMessage(&m));
    EXPECT_EQ(m.kind, MessageKind::Resized);
    EXPECT_EQ(m.width, 400);
    EXPECT_EQ(m.height, 250);
    w->SetStyle({false, false, true});
    EXPECT_EQ(w->Frame(), FrameExtents{});
    w->WarpMouse(5, 6);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(sys.GlobalMousePosition(&x, &y));
    EXPECT_EQ(x, 55);
    EXPECT_EQ(y, 66);
    w.reset();
    EXPECT_EQ(sys.Window(), nullptr);
}

TEST(HeadlessWindow, FailedCreateGivesTheReasonOnce) {
    HeadlessWindowSystem sys;
    sys.FailNextCreate("no display");
    std::string error;
    EXPECT_FALSE(sys.CreateWindow({}, &error));
    EXPECT_EQ(error, "no display");
    EXPECT_TRUE(sys.CreateWindow({}, &error));
    EXPECT_EQ(sys.WindowsCreated(), 1);
}

TEST(WindowMessages, Utf8OfCodePoints) {
    struct Case {
        uint32_t cp;
        const char* utf8;
    };
    const Case cases[] = {{'A', "A"},          {0x08, "\x08"},          {0xE9, "\xC3\xA9"},
                          {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
                          {0xD800, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        const Message m = TextMessage(c.cp);
        EXPECT_STREQ(m.text, c.utf8);
        EXPECT_EQ(m.character, c.cp);
    }
}

TEST(WindowMessages, NominalFrameIsACaptionOverABorder) {
    EXPECT_EQ(NominalFrame({true, true, false}), (FrameExtents{8, 31, 8, 8}));
    EXPECT_EQ(NominalFrame({true, false, false}), (FrameExtents{3, 26, 3, 3}));
    EXPECT_EQ(NominalFrame({false, false, false}), FrameExtents{});
    EXPECT_EQ(NominalFrame({true, true, true}), FrameExtents{});
}

}  // namespace
