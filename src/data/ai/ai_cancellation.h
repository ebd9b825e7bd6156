#pragma once

#include <memory>

class QNetworkReply;

namespace zembra {

// The stop button's hold on the requests of one AI task. Cancelling aborts
// the request under way (its connection closes, so the provider stops
// generating and billing) and makes every later request of the task fail at
// once. Copies share one state; a default-made token is simply never
// cancelled.
class AiCancellation
{
public:
    AiCancellation();

    void cancel() const;
    bool isCancelled() const;
    // The reply is aborted when the task is cancelled, now or later, for as
    // long as the reply exists.
    void watch(QNetworkReply *reply) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace zembra
