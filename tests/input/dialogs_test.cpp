// Dialog requests against a recording dialogs back end: async dialogs open one at a time, the
// next only after the previous one's event has run, and answers become their events' maps;
// default texts are cut on a character boundary; the save dialog's default extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/rvalue.h"
#include "engine/input/dialogs.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "platform/dialogs/dialogs.h"

namespace {

std::vector<std::string> g_log;

class RecordingDialogs final : public platform::IDialogs {
public:
    platform::MessageBoxButton ShowMessage(const char*, const char* text) override
    {
        g_log.push_back(std::string("show ") + text);
        return platform::MessageBoxButton::Ok;
    }
    platform::MessageBoxButton AskYesNo(const char*, const char* text) override
    {
        g_log.push_back(std::string("ask ") + text);
        return platform::MessageBoxButton::Yes;
    }
    platform::TextAnswer AskText(const char*, const char* prompt, const char* initial) override
    {
        g_log.push_back(std::string("text ") + prompt + " [" + initial + "]");
        return {true, std::string(initial) + "!"};
    }
    const char* Name() const override { return "recording"; }
};

void perform(int32_t number)
{
    CDS_Map* m = DsMap_Get(Async_Load());
    RValue key;
    RValue_InitString(&key, "id");
    const DsMapNode* id = m != nullptr ? m->Find(&key) : nullptr;
    free_value(&key);
    g_log.push_back("event " + std::to_string(number) + " id " + std::to_string(id != nullptr ? int(id->value.real) : -1));
}

class DialogRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        platform::SetDialogs(&m_dialogs);
    }
    void TearDown() override
    {
        Async_FreeAll();
        platform::SetDialogs(nullptr);
    }
    RecordingDialogs m_dialogs;
};

TEST_F(DialogRequests, TheNextDialogOpensOnlyAfterThePreviousOnesEvent)
{
    const int32_t first = DialogRequest_Message("Cap", "one");
    const int32_t second = DialogRequest_Question("Cap", "two?");
    const int32_t third = DialogRequest_InputQuery("Cap", "three", "x");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(g_log, std::vector<std::string>{"show one"});
    for (int frame = 0; frame < 8; ++frame) Async_DeliverRequests(perform);
    const std::string f = std::to_string(first), s = std::to_string(second), t = std::to_string(third);
    EXPECT_EQ(g_log, (std::vector<std::string>{"show one", "event 63 id " + f, "ask two?", "event 63 id " + s,
                                                "text three [x]", "event 63 id " + t}));
    EXPECT_EQ(DialogRequest_PendingCount(), 0);
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(DialogRequests, ACompletionForAnUnknownIdChangesNothing)
{
    const int32_t id = DialogRequest_Message("Cap", "one");
    DialogRequest_Complete(id + 50, 1, "x");
    DialogRequest_CompleteLogin(id + 50, true, "u", "p");
    Async_DeliverRequests(perform);
    EXPECT_EQ(g_log.back(), "event 63 id " + std::to_string(id));
}

TEST(DialogText, DefaultsAreCutBeforeACharacterThatDoesNotFit)
{
    EXPECT_EQ(Dialog_CutDefault(nullptr), "");
    EXPECT_EQ(Dialog_CutDefault("short"), "short");
    const std::string ascii(9000, 'a');
    EXPECT_EQ(Dialog_CutDefault(ascii.c_str()).size(), 8193u);
    // 8,192 ASCII bytes, then a three-byte character that would end past byte 8,193.
    const std::string mixed = std::string(8192, 'a') + "\xE2\x82\xAC" + "tail";
    EXPECT_EQ(Dialog_CutDefault(mixed.c_str()), std::string(8192, 'a'));
    const std::string fits = std::string(8190, 'a') + "\xE2\x82\xAC" + "tail";
    EXPECT_EQ(Dialog_CutDefault(fits.c_str()), std::string(8190, 'a') + "\xE2\x82\xAC");
}

TEST(FileDialogs, TheDefaultExtensionFollowsTheFirstPattern)
{
    const struct {
        const char* filter;
        const char* ext;
    } cases[] = {
        {"Text|*.txt", "txt"},       {"Text files|*.txt;*.md|All|*.*", "txt"}, {"Saves|*.sav|Text|*.txt", "sav"},
        {"All|*.*", ""},             {"No pattern", ""},                       {"", ""},
        {"Dots.in.name|*.png", "png"}, {"Archive|*.tar.gz", "tar.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FileDialog_DefaultExtension(c.filter), c.ext);
    }
}

}  // namespace
