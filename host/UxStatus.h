// Messages and the status object into which problems are reported.
#pragma once

#include "UxObject.h"
#include "UxString.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

/// One catalogue message: a catalogue name, a message number and up to three
/// text arguments. Absent arguments are null at construction and read as empty.
/// A message about a place in a file also carries the number of the line it is
/// about (from 1), so that whoever prints it can point there; 0 means none.
class UxMessage : public UxObject {
  public:
    UxMessage(const char* catalogue, const char* number, const char* arg1 = nullptr,
              const char* arg2 = nullptr, const char* arg3 = nullptr);
    UX_DECLARE_CLASS();

    const UxString& getCatalogue() const { return catalogue_; }
    const UxString& getNumber() const { return number_; }
    /// Number of arguments that were given (0 to 3).
    int getArgumentCount() const { return argCount_; }
    /// Argument k (0 to 2); empty for an absent one.
    const UxString& getArgument(int k) const;
    /// The line of the file the message is about (from 1), or 0 when it is about no line.
    int getLine() const { return line_; }
    /// Sets the line the message is about; 0 (or less) clears it.
    void setLine(int line) { line_ = line > 0 ? line : 0; }

  private:
    UxString catalogue_;
    UxString number_;
    UxString args_[3];
    int argCount_ = 0;
    int line_ = 0;
};

/// Collects the messages of one operation and whether it failed.
class UxStatus : public UxObject {
  public:
    UxStatus() = default;
    UxStatus(const UxStatus&) = delete;
    UxStatus& operator=(const UxStatus&) = delete;
    UX_DECLARE_CLASS();

    /// Takes ownership of message and keeps it, in order.
    void addMessage(UxMessage* message);
    /// With ignoreMessages, true unless the status was set failed; otherwise also
    /// false when it holds a message.
    bool isOk(bool ignoreMessages) const;
    /// Marks the status failed and returns it.
    UxStatus* setFailed();
    /// Marks the status failed, keeping why for people (see getFailureReason).
    UxStatus* setFailed(std::string reason);
    bool isFailed() const { return failed_; }
    /// Why the status was set failed, when the one who failed it said; else empty.
    const std::string& getFailureReason() const { return failureReason_; }

    int getMessageCount() const { return static_cast<int>(messages_.size()); }
    const UxMessage* getMessage(int k) const;
    const std::vector<std::unique_ptr<UxMessage>>& messages() const { return messages_; }

    /// A flag (not owned) that a caller, a signal handler say, sets non-zero
    /// to ask a long operation to end early: the line parser looks at it
    /// every few thousand lines and then ends with the status failed for the
    /// reason kInterrupted; the walk of a symbol (NqDbObject::accept) looks
    /// at it before each child and then visits nothing more. Null (the
    /// default) asks nothing.
    void setStopFlag(const std::atomic<int>* stop) { stop_ = stop; }
    bool stopRequested() const {
        return stop_ != nullptr && stop_->load(std::memory_order_relaxed) != 0;
    }
    /// The failure reason of an operation that ended early on the stop flag.
    static constexpr const char* kInterrupted = "interrupted";

  private:
    std::vector<std::unique_ptr<UxMessage>> messages_;
    bool failed_ = false;
    std::string failureReason_;
    const std::atomic<int>* stop_ = nullptr;
};
