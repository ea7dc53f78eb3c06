/*
 * Ends the chain of isKindOf calls: a derived class tries its own name, then its base, until the
 * root answers.
 */
#include "UxObject.h"

#include "UxString.h"

#include <cstring>

bool uxNameEquals(const char* name, const char* className) {
    if (name == nullptr || className == nullptr)
        return false;
    return std::strcmp(name, className) == 0;
}

UxString* UxObject::getClassName() const {
    static UxString className("UxObject");
    return &className;
}

bool UxObject::isKindOf(const char* name) const {
    return uxNameEquals(name, "UxObject");
}
