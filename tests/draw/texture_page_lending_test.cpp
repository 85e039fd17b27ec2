// Tests of on-demand pages: the loaded-state check, explicit mode, group loads, and lending a
// fallback texture without ever leaving a borrower on a freed one.
#include "texture_page_fixture.h"

namespace {

using TexturePageLending = TexturePageTest;

// A page known only by its record, as a page of an external file is before it loads.
int32_t external_page(int32_t group = -1)
{
    const int32_t id = TexturePage_CreateFromTXTR(nullptr, 0, false);
    TexturePage_Lookup(id)->sourceIndex = id;
    TexturePage_Lookup(id)->group = group;
    return id;
}

int32_t loaded_page()
{
    const std::vector<uint8_t> px = SolidPixels(2, 2, 0xFFFFFFFF);
    return TexturePage_CreateFromData(2, 2, px.data(), uint32_t(px.size()), k_surface_rgba8unorm);
}

TEST_F(TexturePageLending, MissingPagesAnswerNothing)
{
    EXPECT_FALSE(TexturePage_EnsureLoaded(0, true, true, true, true));
    EXPECT_EQ(TexturePage_Get(-1), nullptr);
    EXPECT_EQ(TexturePage_Get(7), nullptr);
    EXPECT_EQ(TexturePage_GetTexture(7), nullptr);
    const int32_t id = loaded_page();
    TexturePage_Free(id);
    EXPECT_EQ(TexturePage_Get(id), nullptr);
    EXPECT_TRUE(m_debug.empty());
}

TEST_F(TexturePageLending, ALoadedPageIsReturnedWithoutRequests)
{
    const int32_t id = loaded_page();
    EXPECT_TRUE(TexturePage_EnsureLoaded(id, false, false, false, true));
    EXPECT_EQ(TexturePage_Get(id), TexturePage_Lookup(id));
    EXPECT_TRUE(m_loader.page_requests.empty());
}

TEST_F(TexturePageLending, AnUnloadedPageIsRequestedAndArrives)
{
    const int32_t id = external_page();
    m_loader.deliver = true;
    TexturePage* p = TexturePage_Get(id);
    ASSERT_EQ(p, TexturePage_Lookup(id));
    EXPECT_EQ(m_loader.page_requests, std::vector<int32_t>{id});
    EXPECT_FALSE(p->borrowed);
    EXPECT_EQ(TexturePage_GetTexture(id), p->texture);
}

TEST_F(TexturePageLending, ExplicitModeLoadsOnlyForcedOrInternalPages)
{
    const int32_t id = external_page();
    m_loader.implicit = false;
    m_loader.deliver = true;
    EXPECT_FALSE(TexturePage_EnsureLoaded(id, false, false, false, true));
    EXPECT_TRUE(TexturePage_EnsureLoaded(id, true, false, false, true));  // any state
    EXPECT_EQ(TexturePage_Get(id), nullptr);  // no fallback to lend
    EXPECT_TRUE(m_loader.page_requests.empty());

    TexturePage_Lookup(id)->internalGroup = true;
    EXPECT_TRUE(TexturePage_EnsureLoaded(id, false, false, false, true));
    EXPECT_EQ(m_loader.page_requests.size(), 1u);
}

TEST_F(TexturePageLending, DynamicGroupsLoadAsAWhole)
{
    const int32_t id = external_page(2);
    m_loader.dynamic_groups = {2};
    EXPECT_FALSE(TexturePage_EnsureLoaded(id, false, false, false, true));
    EXPECT_EQ(m_loader.group_requests, std::vector<int32_t>{2});
    EXPECT_TRUE(m_loader.page_requests.empty());
    // Not by group: the page itself is requested.
    EXPECT_FALSE(TexturePage_EnsureLoaded(id, false, false, false, false));
    EXPECT_EQ(m_loader.page_requests, std::vector<int32_t>{id});
    m_loader.loaded_groups = {2};
    EXPECT_TRUE(TexturePage_EnsureLoaded(id, false, false, false, true));
}

TEST_F(TexturePageLending, DefaultSpriteIsLentFirstThenTheEmbeddedFallback)
{
    const int32_t sprite_page = loaded_page();
    const int32_t id = external_page();
    m_loader.default_sprite_page = sprite_page;
    TexturePage* p = TexturePage_Get(id);
    ASSERT_EQ(p, TexturePage_Lookup(id));
    EXPECT_TRUE(p->borrowed);
    EXPECT_EQ(p->texture, TexturePage_Lookup(sprite_page)->texture);
    // A borrower has no texture of its own.
    EXPECT_EQ(TexturePage_GetTexture(id), nullptr);
    EXPECT_FALSE(TexturePage_EnsureLoaded(id, false, false, false, true));
}

TEST_F(TexturePageLending, OwnTextureEndsTheLoan)
{
    const int32_t lender = loaded_page();
    const int32_t id = external_page();
    m_loader.default_sprite_page = lender;
    ASSERT_NE(TexturePage_Get(id), nullptr);
    GRTexture* own = NewFake(1, 1);
    TexturePage_InstallTexture(id, own);
    EXPECT_FALSE(TexturePage_Lookup(id)->borrowed);
    EXPECT_EQ(TexturePage_GetTexture(id), own);
    EXPECT_TRUE(IsLive(TexturePage_Lookup(lender)->texture));  // the lender's texture is untouched
}

TEST_F(TexturePageLending, FreeingABorrowerLeavesThePointerAndFreesNothing)
{
    const int32_t lender = loaded_page();
    const int32_t id = external_page();
    m_loader.default_sprite_page = lender;
    ASSERT_NE(TexturePage_Get(id), nullptr);
    GRTexture* lent = TexturePage_Lookup(lender)->texture;
    TexturePage_Free(id);
    EXPECT_EQ(TexturePage_Lookup(id)->texture, lent);
    EXPECT_TRUE(TexturePage_Lookup(id)->borrowed);
    EXPECT_TRUE(IsLive(lent));
}

TEST_F(TexturePageLending, FreeingTheLenderClearsEveryBorrower)
{
    const int32_t lender = loaded_page();
    const int32_t a = external_page();
    const int32_t b = external_page();
    m_loader.default_sprite_page = lender;
    ASSERT_NE(TexturePage_Get(a), nullptr);
    ASSERT_NE(TexturePage_Get(b), nullptr);
    TexturePage_Free(a);  // a borrower freed first keeps its pointer, as above

    TexturePage_Free(lender);
    for (int32_t id : {a, b}) {
        SCOPED_TRACE(id);
        const TexturePage* p = TexturePage_Table()[size_t(id)];
        EXPECT_EQ(p->texture, nullptr);
        EXPECT_FALSE(p->borrowed);
    }
    // With the lender gone nothing can be lent: the page has no texture rather than a freed one.
    EXPECT_EQ(TexturePage_Get(b), nullptr);
    EXPECT_EQ(TexturePage_Lookup(b)->texture, nullptr);
}

TEST_F(TexturePageLending, ReplacingTheLendersTextureClearsBorrowers)
{
    const int32_t lender = loaded_page();
    const int32_t id = external_page();
    m_loader.default_sprite_page = lender;
    ASSERT_NE(TexturePage_Get(id), nullptr);
    TexturePage_InstallTexture(lender, NewFake(2, 2));
    EXPECT_EQ(TexturePage_Lookup(id)->texture, nullptr);
    // The next lookup borrows the new texture.
    ASSERT_NE(TexturePage_Get(id), nullptr);
    EXPECT_EQ(TexturePage_Lookup(id)->texture, TexturePage_Lookup(lender)->texture);
}

TEST_F(TexturePageLending, ABorrowerIsNotLentOnward)
{
    const int32_t lender = loaded_page();
    const int32_t middle = external_page();
    const int32_t last = external_page();
    m_loader.default_sprite_page = lender;
    ASSERT_NE(TexturePage_Get(middle), nullptr);
    m_loader.default_sprite_page = middle;  // only borrows; has nothing of its own to lend
    EXPECT_EQ(TexturePage_Get(last), nullptr);
}

TEST_F(TexturePageLending, PendingRequestsAreNotRepeated)
{
    const int32_t grouped = external_page(4);
    const int32_t single = external_page();
    m_loader.dynamic_groups = {4};
    m_loader.pending_groups = {4};
    m_loader.pending_pages = {single};
    EXPECT_FALSE(TexturePage_EnsureLoaded(grouped, false, false, false, true));
    EXPECT_TRUE(TexturePage_EnsureLoaded(grouped, true, false, false, true));
    EXPECT_FALSE(TexturePage_EnsureLoaded(single, false, false, false, true));
    EXPECT_TRUE(TexturePage_EnsureLoaded(single, true, false, false, true));
    EXPECT_TRUE(m_loader.group_requests.empty());
    EXPECT_TRUE(m_loader.page_requests.empty());
}

TEST_F(TexturePageLending, PreloadTouchesOnlyReadyPages)
{
    static int prefetched = 0;
    prefetched = 0;
    PageTextureServices s = FakeTextureServices();
    s.prefetch = [](GRTexture*) { ++prefetched; };
    TexturePage_SetTextureServices(s);
    TexturePage_Preload(external_page());
    EXPECT_EQ(prefetched, 0);
    TexturePage_Preload(loaded_page());
    EXPECT_EQ(prefetched, 1);
}

}  // namespace
