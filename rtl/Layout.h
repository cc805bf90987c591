// The stored-layout reader and the registry of classes a layout may create.
//
//   object WarnngForm: TWarnngForm          the root: its class must be the root's own
//     Caption = 'Warnings'                  'text', '' for a quote, #34 for a character code,
//     Font.Style = [fsBold]                 pieces joined by + or written side by side
//     object WarningsList: TCheckListBox    created by class name, owned by the root
//       Items.Strings = (
//         'Deprecated symbol'
//         'Library symbol')
//       TabOrder = 0
//     end
//     object AboutButton: TButton
//       OnClick = FormDblClick              a method of the root
//     end
//   end
//
// Every error names the layout and the line: NoWarnForm.layout(12): unknown property
// "Captoin" of TButton.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Classes.h"

class ELayoutError : public Exception {
  using Exception::Exception;
};

using TComponentFactory = TComponent* (*)(TComponent* AOwner);

// Makes ClassName (compared ignoring case) creatable by layouts; registering a name again
// replaces its factory. The runtime library's own component classes are registered already.
void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory);
// The factory of ClassName, or null when no class of that name is registered.
TComponentFactory FindComponentClass(const std::string& ClassName);
// Takes ClassName out of the registry while Factory is still its factory, so a package that is
// unloaded takes back only what it put in.
void UnregisterComponentClass(const std::string& ClassName, TComponentFactory Factory) noexcept;

// Registers a class for as long as the object lives. A package makes one a unit-level object,
// so its factory leaves the registry before the package's code does.
class TComponentClassRegistration {
public:
  TComponentClassRegistration(std::string ClassName, TComponentFactory Factory);
  ~TComponentClassRegistration();
  TComponentClassRegistration(const TComponentClassRegistration&) = delete;
  TComponentClassRegistration& operator=(const TComponentClassRegistration&) = delete;

private:
  std::string FClassName;
  TComponentFactory FFactory;
};

template <class T>
TComponent* CreateComponentOf(TComponent* AOwner) {
  return new T(AOwner);  // owned by AOwner
}

// Reads the layout Text (called LayoutName in messages) into Root: names Root after the
// layout's root object (Name_1, Name_2... when Root's owner has a component of that name
// already), sets its properties, and creates every inner object with Root as its owner,
// giving it to the object it is written in (ReadChild), to Root's field of its name
// (BindField) and setting its properties. References to components are resolved once all
// exist, then every control hears Loaded. Raises ELayoutError on the first fault; the
// components made so far stay owned by Root.
void ReadLayout(TComponent* Root, const std::string& LayoutName, std::string_view Text);

// For a root's BindField: when FieldName is Name, stores Component in Field and answers true.
// A component of another class than the field's is an error naming both.
template <class T>
bool BindLayoutField(const std::string& FieldName, const char* Name, T*& Field, TComponent* Component) {
  if (!SameText(FieldName, Name)) return false;
  T* Typed = dynamic_cast<T*>(Component);
  if (Component && !Typed)
    throw EInvalidCast("component \"" + Component->Name() + "\" is a " + Component->ClassName() +
                       ", which does not fit the field " + Name);
  Field = Typed;
  return true;
}
