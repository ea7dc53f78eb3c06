// What a folder run prints on standard error while it works.
#include "Progress.h"

#include <algorithm>

namespace tarvex::cli {

// bar is stored twice: wanted_ never changes, while bar_ is switched off by finish.
Progress::Progress(std::FILE* out, std::size_t total, bool bar)
    : out_(out), total_(total), wanted_(bar), bar_(bar) {}

Progress::~Progress() {
    finish();
}

std::string Progress::barText(std::size_t done, std::size_t total, int width) {
    // The clamp keeps filled within cells, as the unsigned subtraction below would wrap around
    // otherwise.
    done = std::min(done, total);
    std::string counts = std::to_string(done) + "/" + std::to_string(total);
    // For 5 of 10 at width 60, counts has 4 characters, so cells is 52 and filled 26; the text is
    // 59 columns long.
    int cells = std::max(10, width - static_cast<int>(counts.size()) - 4);
    std::size_t filled = total == 0 ? static_cast<std::size_t>(cells)
                                    : done * static_cast<std::size_t>(cells) / total;
    std::string text = "[";
    text.append(filled, '#');
    text.append(static_cast<std::size_t>(cells) - filled, '.');
    text += "] ";
    text += counts;
    return text;
}

// The caller must hold mutex_, here and in drawLocked.
void Progress::clearLocked() {
    if (drawn_) {
        std::fputs("\r\033[K", out_);
        drawn_ = false;
    }
}

void Progress::drawLocked() {
    std::string text = barText(done_, total_, 60);
    std::fputc('\r', out_);
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
    lastDraw_ = std::chrono::steady_clock::now();
}

void Progress::print(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Saved first, because clearLocked resets drawn_.
    bool wasDrawn = drawn_;
    clearLocked();
    std::fwrite(text.data(), 1, text.size(), out_);
    if (wasDrawn) {
        drawLocked();
    } else {
        std::fflush(out_);
    }
}

void Progress::step() {
    // Without a bar nothing is counted, so that the threads of a quiet run
    // do not pass this lock between them for every file.
    if (!wanted_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (!bar_) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    // The first and the last step are drawn whatever the time.
    if (!drawn_ || done_ == total_ || now - lastDraw_ >= std::chrono::milliseconds(50)) {
        drawLocked();
    }
}

// May run twice, as the destructor calls it again: by then nothing is drawn and only the flush is
// repeated.
void Progress::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    bar_ = false;
    std::fflush(out_);
}

} // namespace tarvex::cli
