#include "NqDbObject.h"

#include "NqDbObjectVisitor.h"
#include "NqDisplayAttr.h"
#include "NqGraphics.h"
#include "NqPort.h"
#include "NqUtil.h"
#include "UxMakeOnce.h"

#include <cassert>
#include <string_view>

UX_DEFINE_CLASS(NqDbObject, UxTreeNode)
UX_DEFINE_CLASS(NqProperty, UxTreeNode)

namespace {

/// The child as a data-model object, or null: the classes a symbol is made
/// of by their exact type, any other by a dynamic_cast.
NqDbObject* asDbObject(UxObject* child) {
    if (uxIsExactly<NqLine2D>(*child) || uxIsExactly<NqPolyLine>(*child) ||
        uxIsExactly<NqArc>(*child) || uxIsExactly<NqCommentText>(*child) ||
        uxIsExactly<NqPortReference>(*child) || uxIsExactly<NqPortBundled>(*child))
        return static_cast<NqDbObject*>(child);
    if (uxIsExactly<NqProperty>(*child))
        return nullptr;
    return dynamic_cast<NqDbObject*>(child);
}

/// The child as a property, or null; tested the same way.
NqProperty* asProperty(UxObject* child) {
    if (uxIsExactly<NqProperty>(*child))
        return static_cast<NqProperty*>(child);
    if (asDbObject(child) != nullptr)
        return nullptr;
    return dynamic_cast<NqProperty*>(child);
}

/// How many children other than properties a look-up passes before it
/// makes the property list: an object with graphics or pins (a symbol) gets
/// its list at once, a pin, whose children are its properties, never.
constexpr int kOtherChildrenWalked = 8;

} // namespace

// The tree deletes the children after this body has run, when the property
// list is gone already; the properties must not reach for it then. Without
// a list there is nothing they would reach for.
NqDbObject::~NqDbObject() {
    std::atomic<UxListOb*>* slot = sideListSlot();
    if (slot == nullptr)
        return;
    std::unique_ptr<UxListOb> properties(slot->exchange(nullptr, std::memory_order_relaxed));
    if (properties != nullptr)
        for (UxObject* item : properties->items())
            static_cast<NqProperty*>(item)->listPlace_.store(NqProperty::kUnlisted,
                                                             std::memory_order_relaxed);
}

NqProperty* NqDbObject::listedProperty(UxObject* child) {
    NqProperty* property = asProperty(child);
    return property != nullptr &&
                   property->listPlace_.load(std::memory_order_relaxed) != NqProperty::kUnlisted
               ? property
               : nullptr;
}

UxListOb* NqDbObject::getPropertyList() const {
    if (UxListOb* list = propertiesOrNull())
        return list;
    // The adopted properties among the children, in their order, which is
    // the order they were adopted in.
    auto fresh = std::make_unique<UxListOb>(false);
    for (UxObject* child : children().items())
        if (NqProperty* property = listedProperty(child))
            fresh->add(property);
    std::atomic<UxListOb*>& slot = makeSideListSlot();
    UxListOb* current = nullptr;
    if (!slot.compare_exchange_strong(current, fresh.get(), std::memory_order_acq_rel))
        return current; // another thread's, published meanwhile
    // Only the thread that published the list numbers its properties; a
    // fresh list gives its elements the places 0, 1, 2 and so on.
    UxListOb* list = fresh.release();
    UxListOb::Place place = 0;
    for (UxObject* item : list->items())
        static_cast<NqProperty*>(item)->listPlace_.store(place++, std::memory_order_relaxed);
    return list;
}

NqProperty* NqDbObject::addProperty(const char* name, const char* value) {
    return adoptProperty(new NqProperty(name, value));
}

NqProperty* NqDbObject::adoptProperty(NqProperty* property) {
    assert(property != nullptr && "adopting a null property");
    if (property == nullptr)
        return nullptr;
    assert(property->listPlace_.load(std::memory_order_relaxed) == NqProperty::kUnlisted &&
           property->getParent() == nullptr && "property already has an owner");
    property->childPlace_ = addChildWithPlace(property);
    UxListOb* list = propertiesOrNull();
    property->listPlace_.store(list != nullptr ? list->addWithPlace(property) : NqProperty::kNoList,
                               std::memory_order_relaxed);
    return property;
}

bool NqDbObject::deleteProperty(NqProperty* property) {
    if (property == nullptr || property->listOwner() != this)
        return false;
    // The property leaves the property list in its destructor.
    deleteChildAt(property->childPlace_, property);
    return true;
}

bool NqDbObject::findAmongChildren(std::string_view name, NqProperty*& found) const {
    found = nullptr;
    int others = 0;
    for (UxObject* child : children().items()) {
        if (NqProperty* property = listedProperty(child)) {
            if (property->name().str() == name) {
                found = property;
                return true;
            }
        } else if (++others > kOtherChildrenWalked) {
            return false;
        }
    }
    return true;
}

bool NqDbObject::findProperty(std::string_view name, NqProperty*& property) const {
    property = nullptr;
    const UxListOb* properties = propertiesOrNull();
    if (properties == nullptr) {
        if (findAmongChildren(name, property))
            return property != nullptr;
        properties = getPropertyList();
    }
    for (UxObject* item : properties->items()) {
        auto* candidate = static_cast<NqProperty*>(item);
        if (candidate->name().str() == name) {
            property = candidate;
            return true;
        }
    }
    return false;
}

bool NqDbObject::getProperty(const char* name, NqProperty*& property) const {
    property = nullptr;
    return name != nullptr && findProperty(std::string_view(name), property);
}

bool NqDbObject::getProperty(const UxString* name, NqProperty*& property) const {
    property = nullptr;
    return name != nullptr && findProperty(name->str(), property);
}

void NqDbObject::accept(NqDbObjectVisitor& visitor) {
    acceptChildren(visitor);
}

void NqDbObject::acceptChildren(NqDbObjectVisitor& visitor) {
    UxStatus* status = visitor.getStatus();
    UxPosition pos;
    initChildIter(pos);
    while (UxTreeNode* child = getNextChild(pos)) {
        // A walk asked to stop visits nothing more; whoever asked knows that
        // its result is incomplete.
        if (status != nullptr && status->stopRequested())
            return;
        if (NqDbObject* object = asDbObject(child))
            object->accept(visitor);
        else if (uxIsExactly<NqProperty>(*child))
            static_cast<NqProperty*>(child)->accept(visitor);
        else if (auto* property = dynamic_cast<NqProperty*>(child))
            property->accept(visitor);
    }
}

NqProperty::NqProperty(const char* name, const char* value)
    : UxTreeNode(name != nullptr ? name : ""), value_(value != nullptr ? value : "") {}

// A property deleted as a tree child (deleteProperty, or deleteChild by a
// caller) also leaves its owner's property list, which must never hold a
// dangling entry.
NqProperty::~NqProperty() {
    const UxListOb::Place place = listPlace_.load(std::memory_order_relaxed);
    if (place != kUnlisted && place != kNoList)
        listOwner()->propertiesOrNull()->removeAt(place, this);
}

NqDbObject* NqProperty::listOwner() const {
    // Only adoptProperty lists a property, and its parent is then the
    // adopting object.
    return listPlace_.load(std::memory_order_relaxed) != kUnlisted
               ? static_cast<NqDbObject*>(getParent())
               : nullptr;
}

void NqProperty::getValue(UxString* out) const {
    assert(out != nullptr && "getValue needs an output string");
    if (out != nullptr)
        *out = value_;
}

void NqProperty::setValue(const char* value) {
    value_ = value != nullptr ? value : "";
}

int NqProperty::getLength() const {
    const long long length =
        static_cast<long long>(name().str().size()) + static_cast<long long>(value_.str().size());
    return length > 2147483647LL ? 2147483647 : static_cast<int>(length);
}

void NqProperty::setDisplayAttr(NqDisplayAttrProperty* attr) {
    displayAttr_.reset(attr);
    if (attr != nullptr)
        attr->setParent(this);
}

void NqProperty::accept(NqDbObjectVisitor& visitor) {
    visitor.visitStartNqProperty(this);
    if (displayAttr_ != nullptr)
        displayAttr_->accept(visitor);
    visitor.visitNqProperty(this);
}

void NqProperty::setFileForm(const char* name, const char* value) {
    fileForm_ = std::make_unique<FileForm>(
        FileForm{UxString(name != nullptr ? name : ""), UxString(value != nullptr ? value : "")});
}

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k]))
            return false;
    return true;
}

/// Whether the package-class table lists fileClass among the file texts of
/// the host class hostClass.
bool classTranslates(const std::string& hostClass, const std::string& fileClass) {
    if (hostClass.empty() || hostClass.find('/') != std::string::npos)
        return false;
    std::string path = "PropertyFile/PackageClass/Translation/ViewLogic/" + hostClass;
    UxListString translations(true, false, false, 0);
    NqUtil::getFromGlobalData(&translations, path.c_str(), false);
    for (const UxString* entry : translations.items())
        if (equalsNoCase(entry->str(), fileClass))
            return true;
    return false;
}

} // namespace

bool NqProperty::fileFormHolds() const {
    if (fileForm_ == nullptr)
        return false;
    const std::string& value = value_.str();
    const std::string& name = fileForm_->name.str();
    const std::string& fileValue = fileForm_->value.str();
    if (equalsNoCase(name, "SIGNAL")) {
        // SIGNAL=VDD;14 became POWER_PINS=(VDD:14).
        std::size_t semicolon = fileValue.find(';');
        if (semicolon == std::string::npos)
            return false;
        std::string hostForm = fileValue;
        hostForm[semicolon] = ':';
        return value == "(" + hostForm + ")";
    }
    if (equalsNoCase(name, "NC"))
        return value == "(" + fileValue + ")";
    if (equalsNoCase(name, "CLASS"))
        return value == fileValue || classTranslates(value, fileValue);
    return value == fileValue;
}
