#pragma once
// Run one procedure in the background, then another on the calling (UI) thread:
//
//     ArkaPlan([=] { ... worker ... }).Await([=] { ... on the UI thread ... });
//
// Await returns at once. The continuation runs exactly once, after the worker
// has ended (also when it threw), on the thread that called Await, through its
// event loop. An exception escaping the worker is shown in the error box right
// after the continuation has run. Continuations of several uses run one at a
// time, in the order their workers end. There is no cancellation.

#include <functional>

namespace korvan::client {

using TProc = std::function<void()>;

class IAwait
{
public:
    virtual ~IAwait() = default;
    virtual void Await(TProc proc) = 0;
};

class TAwait final : public IAwait
{
public:
    explicit TAwait(TProc async) : FAsync(std::move(async)) {}
    void Await(TProc proc) override;

private:
    TProc FAsync;
};

inline TAwait ArkaPlan(TProc async)
{
    return TAwait(std::move(async));
}

// Workers still queued or running (for an orderly shutdown and for tests).
int arkaPlanCalisanSayisi();
// Continuations whose worker has ended and that wait for their thread's event loop (tests).
int arkaPlanBekleyenDevamSayisi();
// Waits up to msecs for every worker to end; false on time-out.
bool arkaPlanBekle(int msecs = -1);

} // namespace korvan::client
