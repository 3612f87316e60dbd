/*
 * Checks that a new plug-in starts with one reference and that releasing it leaves none.
 */
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "TestDataFolder.h"

TEST(Smoke, CreatesAndReleasesAPlugin) {
    support::TestDataFolder data;
    auto plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(support::RefCountOf(plugin.Get()), 1u);
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}
