// What a folder run prints on standard error while it works.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace tarvex::cli {

/// Serialises the output of the threads of a folder run on one stream and
/// draws a progress bar below it.
///
/// Every operation may be called from any thread. Lines given to print appear
/// whole, never mixed with other lines or with the bar: the bar is cleared
/// before them and drawn again after. The bar is drawn only when enabled (the
/// caller decides: a terminal, and not --quiet), at most every 50 ms.
class Progress {
  public:
    /// Reports on out; total is the number of steps of the run.
    Progress(std::FILE* out, std::size_t total, bool bar);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    /// Clears the bar.
    ~Progress();

    /// Prints text (one or more whole lines, each ending in a line feed).
    void print(const std::string& text);
    /// Counts one step done and redraws the bar when it is due.
    void step();
    /// Removes the bar for good; later steps draw nothing.
    void finish();

    /// The bar as drawn for done of total steps within width columns, without
    /// the carriage return, for tests.
    static std::string barText(std::size_t done, std::size_t total, int width);

  private:
    void clearLocked();
    void drawLocked();

    std::mutex mutex_;
    std::FILE* out_;
    std::size_t total_;
    std::size_t done_ = 0;
    const bool wanted_; // a bar was asked for: without one, steps cost nothing
    bool bar_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace tarvex::cli
