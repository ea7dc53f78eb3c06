// Objects of the symbol data model and their properties.
#pragma once

#include "UxListOb.h"
#include "UxString.h"
#include "UxTreeNode.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

class NqDbObjectVisitor;
class NqDisplayAttr;
class NqDisplayAttrProperty;
class NqProperty;

/// An object of the symbol data model.
///
/// Its children (graphics, ports, properties) are tree children in creation
/// order, owned by the object. Its properties are also kept in a property list
/// in creation order. Some objects have a display attribute, owned by them.
class NqDbObject : public UxTreeNode {
  public:
    NqDbObject() = default;
    explicit NqDbObject(const char* name) : UxTreeNode(name) {}
    ~NqDbObject() override;
    UX_DECLARE_CLASS();

    /// Adds a property without display attribute and returns it (owned by this object).
    NqProperty* addProperty(const char* name, const char* value);
    /// Removes and deletes property in constant time. A walk of getPropertyList
    /// that has just given this property goes on undisturbed. False when it is
    /// not ours.
    bool deleteProperty(NqProperty* property);
    /// The first property with name (byte-exact), or null; true when found.
    bool getProperty(const char* name, NqProperty*& property) const;
    bool getProperty(const UxString* name, NqProperty*& property) const;
    /// The properties in creation order (not owning: they are tree children),
    /// made on the first call. Walk it; change it only through addProperty
    /// and deleteProperty.
    UxListOb* getPropertyList() const;

    /// The display attribute, or null for objects without one.
    virtual NqDisplayAttr* getDisplayAttr() const { return nullptr; }

    /// Calls the visitor's start visit, walks everything below, then the closing visit.
    virtual void accept(NqDbObjectVisitor& visitor);

  protected:
    /// Appends a property child that was built elsewhere (takes ownership).
    NqProperty* adoptProperty(NqProperty* property);
    /// Visits the children in creation order.
    void acceptChildren(NqDbObjectVisitor& visitor);

  private:
    friend class NqProperty;
    /// The property list, or null while nobody has asked for it. The
    /// properties are tree children too, in the same order, so until then
    /// they are found among the children: a pin's children are its
    /// properties and nothing else, and a list of their own took 64 bytes a
    /// pin (bench/BM_CommandMemory: convert of the large symbol peaked at
    /// 58.7 MB with it). The list is kept beside the children once made.
    UxListOb* propertiesOrNull() const {
        const std::atomic<UxListOb*>* slot = sideListSlot();
        return slot != nullptr ? slot->load(std::memory_order_acquire) : nullptr;
    }
    /// child as a property in this object's property list, or null.
    static NqProperty* listedProperty(UxObject* child);
    /// Looks for the first property named name among the children, while
    /// they are mostly properties: true when the walk tells (found is the
    /// property, or null), false when it gave up after passing many other
    /// children; the property list is then the place to look.
    bool findAmongChildren(std::string_view name, NqProperty*& found) const;
    bool findProperty(std::string_view name, NqProperty*& property) const;
};

/// A named value attached to a data-model object; it may carry a display
/// attribute (an NqDisplayAttrProperty), which makes it a displayed property.
class NqProperty : public UxTreeNode {
  public:
    NqProperty(const char* name, const char* value);
    ~NqProperty() override;
    UX_DECLARE_CLASS();

    /// Copies the value into out.
    void getValue(UxString* out) const;
    const UxString& value() const { return value_; }
    void setValue(const char* value);
    /// Length of the property's text: name and value together; 0 only when both are empty.
    int getLength() const;

    /// The display attribute, or null.
    NqDisplayAttrProperty* getDisplayAttr() const { return displayAttr_.get(); }
    /// Sets the display attribute (ownership passes; the old one is deleted).
    void setDisplayAttr(NqDisplayAttrProperty* attr);

    /// A property as its symbol file declared it, where the import rewrote it
    /// into the host's form: a power-pin declaration (SIGNAL=VDD;14 became
    /// POWER_PINS=(VDD:14)), a no-connect declaration (NC=5,6 became
    /// NC_PINS=(5,6)) or a translated package class (CLASS=R became
    /// CLASS=RES). Writers write the file's form back as long as the value is
    /// still the one the import made of it, and the host form otherwise.
    struct FileForm {
        UxString name;
        UxString value;
    };
    /// The file's form, or null for a property the import took as it was.
    const FileForm* getFileForm() const { return fileForm_.get(); }
    void setFileForm(const char* name, const char* value);
    /// Whether the property still holds the value the import made of its file
    /// form, so that writers and pictures give the file's form in its place: a
    /// power-pin or no-connect declaration whose value is still the rewritten
    /// one, a class that the file's class still translates to, any other file
    /// form while the value is the file's.
    bool fileFormHolds() const;

    void accept(NqDbObjectVisitor& visitor);

  private:
    friend class NqDbObject;
    UxString value_;
    std::unique_ptr<NqDisplayAttrProperty> displayAttr_;
    std::unique_ptr<FileForm> fileForm_;
    /// listPlace_ of a property that is in no owner's property list (not
    /// yet adopted, or its owner is being destroyed).
    static constexpr UxListOb::Place kUnlisted = UINT32_MAX;
    /// listPlace_ of an adopted property while its owner has not made its
    /// property list.
    static constexpr UxListOb::Place kNoList = UINT32_MAX - 1;
    /// The object whose property list holds this property, or null. It is
    /// the parent, which adoptProperty made it: a pointer of its own took 8
    /// bytes and put a property into the allocation class above 96 bytes.
    NqDbObject* listOwner() const;
    // Where the property stands in its owner's lists, so that deleting it
    // takes constant time however many properties the owner has. Atomic
    // because the owner's const getPropertyList may make the list, and
    // number its properties, while other threads read them.
    std::atomic<UxListOb::Place> listPlace_{kUnlisted};
    UxListOb::Place childPlace_{};
};
