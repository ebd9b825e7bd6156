// Waits for a channel round trip, for tests that send notifications without
// awaiting them.
#pragma once

#include "platform/channel_messenger.h"
#include "platform/method_channel.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <optional>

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

} // namespace zembra::test
