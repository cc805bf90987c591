// The About dialog: what the package does, opened from the Warnings dialog.
#pragma once

#include <string>

#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

class TAboutWarnDlg : public TForm {
public:
  // Built hidden from NoWarnAbout.layout.
  explicit TAboutWarnDlg(TComponent* AOwner);

  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;

  bool BindField(const std::string& FieldName, TComponent* Component) override;
};
