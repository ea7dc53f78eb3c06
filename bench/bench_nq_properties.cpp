// Building a symbol's properties and deleting declarations during one walk of
// its property list, as the import does at the end of a file.
#include "NqSymbol.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DeletePropertiesDuringWalk(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        NqSymbol symbol("S");
        // Kept properties first, so that every deletion happens deep in the list.
        for (int k = 0; k < count; ++k)
            symbol.addProperty("KEEP", "value");
        for (int k = 0; k < count; ++k)
            symbol.addProperty("VECTOR", "D;0;7");
        UxListOb* list = symbol.getPropertyList();
        UxPosition pos;
        list->initPosition(&pos);
        while (UxObject* item = list->getNext(&pos)) {
            auto* property = static_cast<NqProperty*>(item);
            if (property->getName()->str() == "VECTOR")
                symbol.deleteProperty(property);
        }
        benchmark::DoNotOptimize(list->getSize());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DeletePropertiesDuringWalk)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

} // namespace
