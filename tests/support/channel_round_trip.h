// Channel waits for tests: a round trip after notifications sent without
// awaiting them, and a published menu bar's answer.
#pragma once

#include "platform/channel_messenger.h"
#include "platform/method_channel.h"
#include "platform/platform_menu.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zembra::test {

// Delivery between the two ends keeps its order, so once a probe sent from
// this end has come back answered, every message this end sent before it has
// been handled on the other end and its answer has run here. Without a
// messenger the probe is answered on a later turn all the same.
inline void roundTrip(ChannelMessenger *side)
{
    MethodChannel probe(QStringLiteral("zembra.test.roundTrip"), side);
    std::optional<MethodResponse> response;
    probe.invokeMethod(QStringLiteral("probe"), {}, [&](const MethodResponse &answer) { response = answer; });
    EXPECT_TRUE(waitUntil([&] { return response.has_value(); }));
}

// Publishes a menu bar and waits for the host's answer: whether it shows it.
inline bool publishMenus(PlatformMenuClient &client, const std::vector<PlatformMenuItem> &menuBar)
{
    std::optional<bool> shown;
    client.setMenus(menuBar, [&](bool answer) { shown = answer; });
    EXPECT_TRUE(waitUntil([&] { return shown.has_value(); }));
    return shown.value_or(false);
}

} // namespace zembra::test
