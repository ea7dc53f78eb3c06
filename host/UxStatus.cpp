/*
 * Gathers messages in arrival order beside a separate failure flag. A failed status is never ok,
 * while messages on their own spoil it only if the caller does not ignore them.
 */
#include "UxStatus.h"

#include <cassert>

UX_DEFINE_CLASS(UxMessage, UxObject)
UX_DEFINE_CLASS(UxStatus, UxObject)

UxMessage::UxMessage(const char* catalogue, const char* number, const char* arg1, const char* arg2,
                     const char* arg3)
    : catalogue_(catalogue), number_(number) {
    const char* args[3] = {arg1, arg2, arg3};
    for (int k = 0; k < 3; ++k) {
        if (args[k] == nullptr)
            continue;
        args_[k] = args[k];
        // With only arg2 given, the count becomes 2 and slot 0 reads as empty.
        argCount_ = k + 1; // an absent argument before a given one still counts as a slot
    }
}

const UxString& UxMessage::getArgument(int k) const {
    // Static because the caller gets a reference, which must outlive this call.
    static const UxString none;
    if (k < 0 || k >= 3)
        return none;
    return args_[k];
}

void UxStatus::addMessage(UxMessage* message) {
    assert(message != nullptr && "addMessage needs a message");
    if (message != nullptr)
        messages_.emplace_back(message);
}

bool UxStatus::isOk(bool ignoreMessages) const {
    if (failed_)
        return false;
    return ignoreMessages || messages_.empty();
}

UxStatus* UxStatus::setFailed(std::string reason) {
    failureReason_ = std::move(reason);
    return setFailed();
}

// Leaves any reason stored earlier in place, so failing again without one does not lose it.
UxStatus* UxStatus::setFailed() {
    failed_ = true;
    return this;
}

const UxMessage* UxStatus::getMessage(int k) const {
    if (k < 0 || static_cast<std::size_t>(k) >= messages_.size())
        return nullptr;
    return messages_[static_cast<std::size_t>(k)].get();
}
