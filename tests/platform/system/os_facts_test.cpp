// The locale split, the kernel version, the network check and the URL opener's argument list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/system.h"

namespace {

namespace fs = std::filesystem;
using platform::system::SplitLocaleName;

TEST(OsFacts, LocaleNamesSplitIntoLanguageAndRegion)
{
    struct Case {
        const char* name;
        const char* language;
        const char* region;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "de", "DE"}, {"pt_BR@euro", "pt", "BR"}, {"en_GB", "en", "GB"},
        {"fr", "fr", ""},            {"C", "", ""},              {"POSIX", "", ""},
        {"C.UTF-8", "", ""},         {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string language = "x", region = "x";
        SplitLocaleName(c.name, &language, &region);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(region, c.region);
    }
}

TEST(OsFacts, LocaleComesFromTheFirstSetVariable)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(platform::system::UserLocaleName(), "de_DE.UTF-8");
    setenv("LC_MESSAGES", "it_IT", 1);
    EXPECT_EQ(platform::system::UserLocaleName(), "it_IT");
    setenv("LC_ALL", "", 1);  // an empty value is passed over
    EXPECT_EQ(platform::system::UserLocaleName(), "it_IT");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

TEST(OsFacts, KernelVersionPacksMajorAndMinor)
{
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(names.release, "%d.%d", &major, &minor), 2);
    EXPECT_EQ(platform::system::KernelVersion(), major * 65536.0 + minor);
}

// A stand-in opener on PATH that writes each argument it got on a line of its own.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kilnary_opener_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        const fs::path script = m_dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (m_dir / "args").string()
                              << "\"\nexit 0\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_old_path = path ? path : "";
        setenv("PATH", (m_dir.string() + ":" + m_old_path).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_old_path.c_str(), 1);
        fs::remove_all(m_dir);
    }
    std::string args() const
    {
        std::ifstream in(m_dir / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path m_dir;
    std::string m_old_path;
};

TEST_F(UrlOpenerTest, TheUrlIsOneArgumentWithNoShellBetween)
{
    EXPECT_TRUE(platform::system::OpenUrlInBrowser("http://127.0.0.1/a b'c;$(touch x)"));
    EXPECT_EQ(args(), "http://127.0.0.1/a b'c;$(touch x)\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(UrlOpenerTest, AnOpenerThatKeepsTheBrowserInTheForegroundDoesNotHoldTheCaller)
{
    const fs::path done = m_dir / "done";
    std::ofstream(m_dir / "xdg-open") << "#!/bin/sh\nexec >/dev/null 2>&1\nsleep 5\ntouch '" << done.string() << "'\n";
    EXPECT_TRUE(platform::system::OpenUrlInBrowser("http://127.0.0.1/"));
    EXPECT_FALSE(fs::exists(done));
}

TEST_F(UrlOpenerTest, AFailingOpenerIsReported)
{
    std::ofstream(m_dir / "xdg-open") << "#!/bin/sh\nexit 3\n";
    EXPECT_FALSE(platform::system::OpenUrlInBrowser("http://example.invalid/"));
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(platform::system::OpenUrlInBrowser("http://example.invalid/"));
}

}  // namespace
