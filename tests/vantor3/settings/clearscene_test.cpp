// Clearing the scene of the live sources before settings are applied.
#include "tests/vantor3/settings/textsettings_fixture.h"

namespace {

class ClearSceneTest : public TextSettingsTest {};

TEST_F(ClearSceneTest, ClearSceneRemovesSceneAndGlobals)
{
    ASSERT_TRUE(LoadTextSettingsFile(reader, Write(std::string(kHeader) + kScene), options, current));
    ClearScene(0);  // no source touched, globals go
    EXPECT_EQ(P()->GetZoneCount(), 1);
    EXPECT_EQ(GlobalEventLists().GetGlobalCombCount(), 0);
    ClearScene(3);  // empty slots are skipped
    EXPECT_EQ(P()->GetArena(), nullptr);
    EXPECT_EQ(P()->GetEventCount(), 0);
    EXPECT_EQ(P()->GetSequenceCount(), 0);
}

}  // namespace
