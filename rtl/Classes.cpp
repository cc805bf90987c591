/*
 * Keeps the ownership tree and the free-notification links between components. Ownership is stored
 * twice, as FOwner in the child and an entry in the owner's FComponents, and Insert and Remove
 * change both together. Free-notification links are symmetric too: each side lists the other.
 * InsertComponent and RemoveComponent wrap the raw pair with name checks and a Notification that
 * travels down through the owned components, while destruction and Abandon call Remove directly
 * where nobody is to be told.
 */
#include "rtl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string TObject::ClassName() const {
  int Status = 0;
  const char* Mangled = typeid(*this).name();
  // With a null buffer __cxa_demangle allocates the result with malloc, so it must go back through
  // std::free and not delete.
  std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  return Status == 0 && Name ? std::string(Name.get()) : std::string(Mangled);
}

std::string ShortClassName(const TObject& Obj) {
  const std::string Name = Obj.ClassName();
  // "App::TMainForm" has its last "::" at 3, so the text from 5 on, "TMainForm", is returned.
  const std::size_t Colons = Name.rfind("::");
  return Colons == std::string::npos ? Name : Name.substr(Colons + 2);
}

TComponent::TComponent(TComponent* AOwner) {
  // The derived constructors have not run yet, so during this opInsert the owner sees a plain,
  // still unnamed TComponent.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Tell everyone linked to us, then cut the links both ways.
  while (!FFreeNotifies.empty()) {
    TComponent* Other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // The back link goes before Other is told, so neither list holds the pair while its handler
    // runs. The loop looks at the list afresh each round because a handler may cut further links.
    std::erase(Other->FFreeNotifies, this);
    Other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

std::string TComponent::Describe() const { return FName.empty() ? ClassName() : FName; }

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner) FOwner->ValidateRename(this, FName, NewName);
  FName = NewName;
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) const {
  // A change of case alone, "ok" to "OK", passes here, since the search ignores case and would
  // find the component itself.
  if (NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* Existing = FindComponent(NewName);
  if (Existing && Existing != AComponent) throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) throw EComponentError("Cannot insert a null component");
  if (AComponent->FOwner) throw EComponentError("Component " + AComponent->FName + " already has an owner");
  // SetName cannot check for duplicates while there is no owner, so the name is checked on
  // joining, before either link is made.
  ValidateRename(AComponent, std::string(), AComponent->FName);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  std::erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Instance = FComponents.back();
    // Clearing FOwner first keeps the child's destructor from calling RemoveComponent on this
    // owner.
    Remove(Instance);
    delete Instance;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    AComponent->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Abandon() noexcept {
  // FreeNotification refuses a link to oneself, so this erase never touches the list being walked.
  for (TComponent* Other : FFreeNotifies) std::erase(Other->FFreeNotifies, this);
  FFreeNotifies.clear();
  if (FOwner) FOwner->Remove(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A component can leave its owner without being freed; its links with this one are cut then as
  // well.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Owned components hear of it too. A handler may change the list, so walk a copy and
  // skip any component that has left it meanwhile.
  const std::vector<TComponent*> Owned = FComponents;
  for (TComponent* C : Owned)
    if (C != AComponent && std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end())
      C->Notification(AComponent, Operation);
}

bool TComponent::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext&) {
  if (SameText(PropName, "Name")) {
    SetName(Value.AsIdent());
    return true;
  }
  return false;
}

void TComponent::ReadChild(TComponent*) {}

void RaiseChildRefused(const TComponent* Child, const std::string& Into, const char* Belonging) {
  throw EComponentError(Format("Cannot put %s (%s) into %s: only %s belong there",
                               {Child ? Child->Describe() : std::string("nothing"),
                                Child ? Child->ClassName() : std::string("null"), Into, Belonging}));
}

bool TComponent::BindField(const std::string&, TComponent*) { return false; }

TNotifyEvent TComponent::FindMethod(const std::string&) { return {}; }
