// The Warnings dialog: one check per warning of the catalogue, OK, Cancel and About.
#pragma once

#include <string>

#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

class TWarnngForm : public TForm {
public:
  // Built hidden from NoWarnForm.layout, every item unchecked.
  explicit TWarnngForm(TComponent* AOwner);

  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;
  TCheckListBox* WarningsList = nullptr;
  TLabel* Label1 = nullptr;
  TButton* AboutButton = nullptr;

  // The About button's click: shows a new About dialog owned by this one, which keeps it
  // (hidden) until this dialog is freed.
  void FormDblClick(TObject* Sender);

  bool BindField(const std::string& FieldName, TComponent* Component) override;
  TNotifyEvent FindMethod(const std::string& MethodName) override;
};
