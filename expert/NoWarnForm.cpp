#include "expert/NoWarnForm.h"

#include <string_view>

#include "expert/NoWarnAbout.h"
#include "rtl/Layout.h"

#include "NoWarnFormLayout.h"  // generated from the layout

namespace {
// The dialog can be made by its class name (tavrin --snapshot) while the package is loaded; the
// registration goes with the package's unit-level teardown.
const TComponentClassRegistration WarnngFormClass("TWarnngForm", &CreateComponentOf<TWarnngForm>);
}  // namespace

TWarnngForm::TWarnngForm(TComponent* AOwner) : TForm(AOwner) {
  ReadLayout(this, NoWarnFormLayoutFile, std::string_view(NoWarnFormLayout, NoWarnFormLayoutSize));
}

void TWarnngForm::FormDblClick(TObject*) {
  auto* About = new TAboutWarnDlg(this);  // owned by this dialog
  About->ShowModal();
}

bool TWarnngForm::BindField(const std::string& FieldName, TComponent* Component) {
  return BindLayoutField(FieldName, "OKButton", OKButton, Component) ||
         BindLayoutField(FieldName, "CancelButton", CancelButton, Component) ||
         BindLayoutField(FieldName, "WarningsList", WarningsList, Component) ||
         BindLayoutField(FieldName, "Label1", Label1, Component) ||
         BindLayoutField(FieldName, "AboutButton", AboutButton, Component) || TForm::BindField(FieldName, Component);
}

TNotifyEvent TWarnngForm::FindMethod(const std::string& MethodName) {
  if (SameText(MethodName, "FormDblClick")) return Bind(this, &TWarnngForm::FormDblClick);
  return TForm::FindMethod(MethodName);
}
