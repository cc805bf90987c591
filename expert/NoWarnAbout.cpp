#include "expert/NoWarnAbout.h"

#include <string_view>

#include "rtl/Layout.h"

#include "NoWarnAboutLayout.h"  // generated from the layout

namespace {
// The dialog can be made by its class name (tavrin --snapshot) while the package is loaded; the
// registration goes with the package's unit-level teardown.
const TComponentClassRegistration AboutWarnDlgClass("TAboutWarnDlg", &CreateComponentOf<TAboutWarnDlg>);
}  // namespace

TAboutWarnDlg::TAboutWarnDlg(TComponent* AOwner) : TForm(AOwner) {
  ReadLayout(this, NoWarnAboutLayoutFile, std::string_view(NoWarnAboutLayout, NoWarnAboutLayoutSize));
}

bool TAboutWarnDlg::BindField(const std::string& FieldName, TComponent* Component) {
  return BindLayoutField(FieldName, "Button1", Button1, Component) ||
         BindLayoutField(FieldName, "Label1", Label1, Component) ||
         BindLayoutField(FieldName, "Label2", Label2, Component) ||
         BindLayoutField(FieldName, "Label3", Label3, Component) ||
         BindLayoutField(FieldName, "Label4", Label4, Component) ||
         BindLayoutField(FieldName, "Label5", Label5, Component) || TForm::BindField(FieldName, Component);
}
