/*
 * Collects findings in a report and prints them in the order they were added. The Add functions
 * turn a message into one finding each, except that AddNotes may fold many notes into a few, and
 * PrintReport then counts the findings by kind and derives the exit status.
 */
#include "kx_tool/check_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kx::tool {

namespace {

constexpr int kSameNoteShown = 3;

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void AddError(CheckReport& report, const std::string& message) {
    report.findings.push_back({true, message + " (kx stops here)"});
}

void AddWarning(CheckReport& report, const std::string& file, const std::string& where, const std::string& what) {
    report.findings.push_back({false, file + ": " + where + ": " + what});
}

void AddInfo(CheckReport& report, const std::string& file, const std::string& where, const std::string& what) {
    report.findings.push_back({false, file + ": " + where + ": " + what, true});
}

void AddNotes(CheckReport& report, const std::string& file, ReadNotes notes) {
    // The stable sort keeps notes with an equal position in the order the reader made them.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ReadNote& a, const ReadNote& b) { return a.at < b.at; });
    std::map<std::string, size_t> times;
    for (const ReadNote& note : notes) {
        // Notes count as the same by their text alone, wherever they stand. Five alike give three
        // warnings and then one line for "2 more places", so the summary counts four.
        if (++times[note.what] <= kSameNoteShown) {
            AddWarning(report, file, note.where, note.what);
        }
    }
    for (const auto& [what, n] : times) {
        if (n > kSameNoteShown) {
            report.findings.push_back(
                {false, file + ": " + Count(n - kSameNoteShown, "more place", "more places") + " like this: " + what});
        }
    }
}

int PrintReport(const CheckReport& report) {
    size_t errors = 0;
    size_t warnings = 0;
    for (const Finding& finding : report.findings) {
        std::printf("%s\n", finding.line.c_str());
        errors += finding.error ? 1 : 0;
        // Information lines are printed but counted nowhere, so a report of nothing else still
        // ends in "no problems found".
        warnings += !finding.error && !finding.info ? 1 : 0;
    }
    if (errors + warnings == 0) {
        std::printf("no problems found\n");
    } else {
        std::printf("%s, %s: %s\n", Count(errors, "error", "errors").c_str(),
                    Count(warnings, "warning", "warnings").c_str(),
                    errors != 0 ? "kx will not start" : "kx will start");
    }
    return errors != 0 ? 1 : 0;
}

}  // namespace kx::tool
