// The operating-system rows: locale codes, the network check's attempt argument, URL clean-up
// and the refusals of url_open, the fixed answers of the mobile built-ins.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/draw/display.h"
#include "engine/io/builtins_os.h"
#include "engine/script/builtin_rows.h"
#include "platform/window/headless/headless_window.h"
#include "tests/io/ds_fixture.h"

namespace {

using builtintest::Val;

class OsBuiltins : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Builtin_ClearSupplied();
        OS_SupplyBuiltins();
        for (const char* name : {"url_open", "url_open_ext", "url_get_domain", "os_get_language", "os_get_region",
                                 "os_is_network_connected", "device_get_tilt_x", "display_get_dpi_x",
                                 "os_set_orientation_lock"}) {
            BuiltinRowList rows = BuiltinRows_Of(BuiltinRegistrar::Platform);
            for (int32_t i = 0; i < rows.count; ++i)
                if (std::string(rows.rows[i].name) == name) Builtin_RegisterRow(rows.rows[i]);
        }
    }
    void TearDown() override
    {
        Builtin_ClearSupplied();
        BuiltinsTest::TearDown();
    }
};

TEST_F(OsBuiltins, LanguageAndRegionFollowTheLocale)
{
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(CallText("os_get_language"), "de");
    EXPECT_EQ(CallText("os_get_region"), "DE");
    setenv("LC_ALL", "pt_BR", 1);
    EXPECT_EQ(CallText("os_get_language"), "pt");
    EXPECT_EQ(CallText("os_get_region"), "BR");
    unsetenv("LC_ALL");
}

// A desktop that names a preferred locale of its own.
class LocaleDesktop : public platform::window::HeadlessWindowSystem {
public:
    std::string PreferredLocale() override { return m_locale; }
    std::string m_locale;
};
LocaleDesktop g_desktop;

TEST_F(OsBuiltins, TheDesktopsPreferredLocaleComesBeforeTheEnvironment)
{
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    const DisplayServices saved = Display_Services();
    DisplayServices services = saved;
    services.window_system = [] { return static_cast<platform::window::IWindowSystem*>(&g_desktop); };
    Display_SetServices(services);
    struct Case {
        const char* preferred;
        const char* language;
        const char* region;
    } cases[] = {{"fr_CA", "fr", "CA"}, {"ja", "ja", ""}, {"", "de", "DE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred);
        g_desktop.m_locale = c.preferred;
        EXPECT_EQ(CallText("os_get_language"), c.language);
        EXPECT_EQ(CallText("os_get_region"), c.region);
    }
    Display_SetServices(saved);
}

TEST_F(OsBuiltins, NetworkAttemptsOutsideZeroToThreeAreRefused)
{
    const double connected = Net_IsConnected() ? 1 : 0;
    for (int attempt : {0, 1, 2, 3}) {
        SCOPED_TRACE(attempt);
        Errors().clear();
        EXPECT_EQ(Call("os_is_network_connected", {attempt}).Num(), connected);
        EXPECT_TRUE(Errors().empty());
    }
    EXPECT_EQ(Call("os_is_network_connected").Num(), connected);
    ExpectErrors({
        {"os_is_network_connected", {7}, "os_is_network_connected called with unsupported attempt_connection parameter (7)\n"},
        {"os_is_network_connected", {-1}, "os_is_network_connected called with unsupported attempt_connection parameter (-1)\n"},
    });
}

TEST_F(OsBuiltins, SlashRunsShrinkExceptAfterTheSchemeColon)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"http:///a.org//b", "http://a.org/b"},
        {"http:\\\\a.org\\b\\c", "http://a.org/b/c"},
        {"//x//y", "/x/y"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"https://a.org/", "https://a.org/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Url_Normalise(c.in), c.out);
    }
}

TEST_F(OsBuiltins, UrlOpenRefusesWhatItMustNotOpen)
{
    ExpectErrors({
        {"url_open", {}, "Illegal argument count"},
        {"url_open", {5}, "Illegal argument type"},
        {"url_open", {"no-such-file-anywhere.txt"},
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file."},
        {"url_open", {"FILE:/etc/passwd"}, "Requested URI protocol is not supported."},
        {"url_open", {"javascript:alert(1)"}, "Requested URI protocol is not supported."},
        {"url_open_ext", {"javascript:x", "_blank"}, "Requested URI protocol is not supported."},
    });
    // A URL the opener would take as an option is not handed to it.
    Errors().clear();
    EXPECT_EQ(Call("url_open", {"-x:y"}).Num(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OsBuiltins, DesktopAnswersOfTheMobileBuiltins)
{
    EXPECT_EQ(CallText("url_get_domain"), "localhost");
    EXPECT_EQ(Call("device_get_tilt_x").Num(), 0);
    EXPECT_EQ(Call("os_set_orientation_lock", {Val::Bool(true), Val::Bool(false)}).Num(), 0);
    EXPECT_EQ(Call("display_get_dpi_x").Num(), 96);
}

}  // namespace
