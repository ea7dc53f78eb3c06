// The linter's machine-readable reports: its own JSON, and SARIF 2.1.0.
#include "CheckReport.h"

#include "CheckList.h"
#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>

namespace tarvex::check {

namespace {

using json = nlohmann::ordered_json;

// Both words are also valid SARIF levels, so the JSON report and the SARIF report can share them.
const char* severityName(Severity severity) {
    return severity == Severity::Warning ? "warning" : "note";
}

/// Text for JSON: file texts may be in any 8-bit encoding.
std::string text(const std::string& bytes) {
    // The JSON library throws on dump when a string is not valid UTF-8, so paths, errors and
    // finding texts have to pass through here before they go into a document.
    return lib::toUtf8(bytes);
}

} // namespace

// A file with an error counts as failed and nothing else; the early return keeps any findings it
// carries out of the totals.
void CheckTotals::add(const FileReport& report) {
    if (!report.error.empty()) {
        ++failed;
        return;
    }
    if (report.schematic) {
        ++schematics;
    } else {
        ++files;
    }
    // Schematic sheets reach this line too. One sheet with its note gives files 0, schematics 1,
    // withFindings 1 and notes 1, so withFindings can exceed files.
    withFindings += report.findings.empty() ? 0 : 1;
    for (const Finding& f : report.findings) {
        (f.severity == Severity::Warning ? warnings : notes) += 1;
        // The first finding of a check creates its entry at zero. Checks without findings
        // therefore have no entry, and the map keeps the names in alphabetical order.
        ++byCheck[f.check];
    }
}

// The summary is copied from totals and not recounted, so the caller must have added the same
// reports to it. Keys appear in the order they are inserted here, because the json type is the
// ordered one.
std::string reportJson(const std::vector<FileReport>& reports, const CheckTotals& totals) {
    json files = json::array();
    for (const FileReport& report : reports) {
        json findings = json::array();
        for (const Finding& f : report.findings) {
            findings.push_back({{"check", f.check},
                                {"severity", severityName(f.severity)},
                                {"line", f.line > 0 ? json(f.line) : json(nullptr)},
                                {"text", text(f.text)}});
        }
        files.push_back({{"path", text(report.path)},
                         {"error", report.error.empty() ? json(nullptr) : json(text(report.error))},
                         {"findings", std::move(findings)}});
    }
    // Starts as an object so that a run without findings prints {} and not null.
    json byCheck = json::object();
    for (const auto& [name, count] : totals.byCheck) {
        byCheck[name] = count;
    }
    json out = {{"files", std::move(files)},
                {"summary",
                 {{"checked", totals.files},
                  {"withFindings", totals.withFindings},
                  {"warnings", totals.warnings},
                  {"notes", totals.notes},
                  {"failed", totals.failed},
                  {"schematicSheets", totals.schematics},
                  {"skipped", totals.skipped},
                  {"byCheck", std::move(byCheck)}}}};
    if (totals.stoppedBy != 0) {
        out["summary"]["interrupted"] = {{"signal", signalName(totals.stoppedBy)},
                                         {"notChecked", totals.notChecked}};
    }
    return out.dump(2) + "\n";
}

std::string artifactUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = !path.empty() && path.front() == '/' ? "file://" : "";
    // The byte must be unsigned: a negative char would give a negative index into hex below.
    for (unsigned char c : path) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

std::string reportSarif(const std::vector<FileReport>& reports, const std::string& version,
                        int stoppedBy, std::size_t notChecked) {
    json rules = json::array();
    std::map<std::string, std::size_t> ruleIndex;
    for (const CheckInfo& info : allChecks()) {
        // Taken before the push, so the size is the index this rule is about to get.
        ruleIndex[info.name] = rules.size();
        json rule = json::object();
        rule["id"] = info.name;
        rule["shortDescription"] = {{"text", info.description}};
        rule["defaultConfiguration"] = {{"enabled", info.enabledByDefault},
                                        {"level", severityName(info.severity)}};
        rules.push_back(std::move(rule));
    }
    json results = json::array();
    json notifications = json::array();
    // One location: the file, and its line when the finding has one.
    auto locations = [](const std::string& path, int line) {
        json physical = json::object();
        physical["artifactLocation"] = {{"uri", artifactUri(path)}};
        if (line > 0) {
            physical["region"] = {{"startLine", line}};
        }
        json location = json::object();
        location["physicalLocation"] = std::move(physical);
        json list = json::array();
        list.push_back(std::move(location));
        return list;
    };
    for (const FileReport& report : reports) {
        // A file that failed gives one notification and no results, in line with how
        // CheckTotals::add counts it.
        if (!report.error.empty()) {
            json notification = json::object();
            notification["level"] = "error";
            notification["message"] = {{"text", text(report.error)}};
            notification["locations"] = locations(report.path, 0);
            notifications.push_back(std::move(notification));
            continue;
        }
        for (const Finding& f : report.findings) {
            json result = json::object();
            result["ruleId"] = f.check;
            // A lookup with find, because operator[] would add an unknown check with index 0 and
            // so point its result at the first rule.
            auto found = ruleIndex.find(f.check);
            if (found != ruleIndex.end()) {
                result["ruleIndex"] = found->second;
            }
            result["level"] = severityName(f.severity);
            result["message"] = {{"text", text(f.text)}};
            result["locations"] = locations(report.path, f.line);
            results.push_back(std::move(result));
        }
    }
    if (stoppedBy != 0) {
        json notification = json::object();
        notification["level"] = "error";
        notification["message"] = {{"text", "interrupted by " + signalName(stoppedBy) + ": " +
                                                std::to_string(notChecked) + " files not checked"}};
        notifications.push_back(std::move(notification));
    }
    json invocation = json::object();
    // Has to be read before notifications is moved away below. One failed file or an early stop is
    // enough to make it false.
    invocation["executionSuccessful"] = notifications.empty();
    if (!notifications.empty()) {
        invocation["toolExecutionNotifications"] = std::move(notifications);
    }
    json driver = json::object();
    driver["name"] = "tarvex";
    driver["version"] = version;
    driver["rules"] = std::move(rules);
    json run = json::object();
    run["tool"] = {{"driver", std::move(driver)}};
    // An explicit array and a push, since this library may take braces around a single json value
    // as that value itself.
    run["invocations"] = json::array();
    run["invocations"].push_back(std::move(invocation));
    run["results"] = std::move(results);
    json log = json::object();
    log["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
    log["version"] = "2.1.0";
    log["runs"] = json::array();
    log["runs"].push_back(std::move(run));
    return log.dump(2) + "\n";
}

} // namespace tarvex::check
