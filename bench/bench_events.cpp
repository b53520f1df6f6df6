// Cost of publishing a topic to a handful of subscribers: the bus sits on every
// user action's path.

#include <benchmark/benchmark.h>

#include "events.h"

using namespace orvanta;

static void BM_PublishToFiveSubscribers(benchmark::State& state) {
    EventSubscriptions subs;
    int calls = 0;
    for (int i = 0; i < 5; ++i) subs += AppEventSubscriptions::photo_status_changed([&](const NoPayload&) { ++calls; });
    for (auto _ : state) AppEvents::photo_status_changed();
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_PublishToFiveSubscribers);

BENCHMARK_MAIN();
