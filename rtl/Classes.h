// Objects, components and the owner chain.
#pragma once

#include <string>
#include <vector>

#include "rtl/LayoutTypes.h"
#include "rtl/Methods.h"
#include "rtl/SysUtils.h"

class TObject;
using TNotifyEvent = TMethod<TObject*>;

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class's own name, "TButton" for a button.
  std::string ClassName() const;
};

// The class name without the namespace a class may be declared in.
std::string ShortClassName(const TObject& Obj);

// Frees an object unless it is null; the runtime's counterpart of Free.
template <class T>
void FreeAndNil(T*& Obj) {
  T* Tmp = Obj;
  Obj = nullptr;
  delete Tmp;
}

enum TOperation { opInsert, opRemove };

class TComponent;
// What ReadChild raises for a child that does not belong: "Cannot put OKButton (TButton) into
// menu item File: only menu items belong there". Into names the parent, Belonging what fits.
[[noreturn]] void RaiseChildRefused(const TComponent* Child, const std::string& Into, const char* Belonging);

// A component has a name, may have an owner that frees it, and may own other components.
//
// Destruction runs in one order: components that asked for free notification hear of it,
// those links are cut, owned components are freed (the last one first, each taken out of the
// list before it goes, so one that frees a sibling does no harm), and the owner lets go.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  const std::string& Name() const noexcept { return FName; }
  // A name is empty or an identifier, unique among the owner's components regardless of case.
  void SetName(const std::string& NewName);
  // How messages name the component: its name, or its class when it has none.
  virtual std::string Describe() const;

  TComponent* Owner() const noexcept { return FOwner; }
  int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;
  // The owned component of that name (ignoring case), or null.
  TComponent* FindComponent(const std::string& AName) const;

  // Makes this component the owner of AComponent, which must have no owner.
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership of AComponent, which then has no owner.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component.
  void DestroyComponents();

  // Asks that AComponent's Notification hears when this component is freed (and the
  // reverse, so neither keeps a link to a freed one).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  bool Destroying() const noexcept { return FDestroying; }

  // Leaves the owner and cuts every free-notification link, telling nobody and calling none of
  // this object's virtual functions: for an object whose class's code has been unloaded, which
  // can then never be freed.
  void Abandon() noexcept;

  // Stored layouts. ReadProperty sets the property of that name and returns false when the
  // class has none (a derived class handles its own names and passes the rest to its base);
  // ReadChild adopts an object written inside this one. A root (form, data module) fills its
  // field of a component's name in BindField and names its methods in FindMethod; both
  // answer false or an empty method for a name they do not know.
  virtual bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context);
  virtual void ReadChild(TComponent* Child);
  virtual bool BindField(const std::string& FieldName, TComponent* Component);
  virtual TNotifyEvent FindMethod(const std::string& MethodName);

protected:
  // Told of components inserted into or removed from the owner chain, and of freed
  // components that asked for notification. The default passes it on to owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
  void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) const;
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);

  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FDestroying = false;
};

// Raises EInvalidCast unless Obj is null or a T.
template <class T, class U>
T* As(U* Obj) {
  if (Obj == nullptr) return nullptr;
  if (T* Cast = dynamic_cast<T*>(Obj)) return Cast;
  throw EInvalidCast("Invalid class typecast");
}
