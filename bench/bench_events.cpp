// Cost of publishing a topic to a handful of subscribers: the bus sits on every
// user action's path. Its anchor, measured in the same run, is the same five
// calls made through a plain std::vector<std::function<void()>>: what the bus
// adds on top is its own work (finding the topic's subscribers by name, the
// payload, a snapshot so that a handler may unsubscribe during the delivery).

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "events.h"

using namespace orvanta;

namespace {

constexpr int SUBSCRIBERS = 5;

void BM_PublishToFiveSubscribers(benchmark::State& state) {
    EventSubscriptions subs;
    int calls = 0;
    for (int i = 0; i < SUBSCRIBERS; ++i)
        subs += AppEventSubscriptions::photo_status_changed([&](const NoPayload&) { ++calls; });
    for (auto _ : state) AppEvents::photo_status_changed();
    benchmark::DoNotOptimize(calls);
}

void BM_PublishAnchor_FiveFunctionCalls(benchmark::State& state) {
    std::vector<std::function<void()>> handlers;
    int calls = 0;
    for (int i = 0; i < SUBSCRIBERS; ++i) handlers.emplace_back([&] { ++calls; });
    for (auto _ : state) {
        for (const auto& handler : handlers) handler();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(calls);
}

}  // namespace

BENCHMARK(BM_PublishToFiveSubscribers);
BENCHMARK(BM_PublishAnchor_FiveFunctionCalls);

BENCHMARK_MAIN();
