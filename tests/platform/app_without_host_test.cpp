#include "app/app_entry.h"
#include "app/start_task.h"
#include "platform/document_channel_client.h"
#include "platform/platform_plugins.h"
#include "support/channel_round_trip.h"
#include "support/event_wait.h"
#include "support/fake_platform.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zembra {
namespace {

// The App must start and run on its own: no messenger, no host behind it.
TEST(AppWithoutHost, StartsAndItsDocumentClientSettlesWithoutAPath)
{
    PlatformPlugins plugins;
    plugins.registerPlugin(std::make_shared<test::FakeCredentialStore>());
    QWidget window;
    for (PlatformPlugins *given : {&plugins, static_cast<PlatformPlugins *>(nullptr)}) {
        QWidget *root = startZembraApp(&window, nullptr, given);
        ASSERT_NE(root, nullptr);
        auto *client = root->findChild<DocumentChannelClient *>();
        ASSERT_NE(client, nullptr);
        auto *startup = root->findChild<StartupTasks *>();
        ASSERT_NE(startup, nullptr);
        // A later call answered: the launch request, asked first, was answered
        // before it, so the start-up has ended.
        client->setMenuState({.projectOpen = true, .canSave = true});
        test::roundTrip(nullptr);
        EXPECT_EQ(client->lastSentCanSave(), true);
        EXPECT_FALSE(client->projectPath().has_value());
        EXPECT_TRUE(startup->failures().isEmpty());
        delete root;
    }
}

} // namespace
} // namespace zembra
