// Feeds arbitrary bytes to the linter as the content of a symbol file, with
// every check turned on, and writes the JSON and SARIF reports of what it
// found; both must be JSON that a parser takes.
#include "CheckReport.h"
#include "FuzzInput.h"
#include "Pipeline.h"
#include "SymbolCheck.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const check::CheckOptions options = [] {
        std::string error;
        if (!lib::applySettings("", error)) {
            std::abort();
        }
        check::CheckOptions all;
        for (const check::CheckInfo& info : check::allChecks()) {
            all.enabled.insert(info.name);
        }
        all.grid = 10;
        return all;
    }();
    static fuzz::InputFile input("check_fuzz");
    if (!input.write(data, size)) {
        return 0;
    }
    std::vector<check::FileReport> reports{check::checkSymbolFile(input.path(), options)};
    check::CheckTotals totals;
    totals.files = 1;
    if (!nlohmann::json::accept(check::reportJson(reports, totals)) ||
        !nlohmann::json::accept(check::reportSarif(reports, "fuzz"))) {
        std::abort();
    }
    return 0;
}
