// Project > Messages...: the project's hidden message numbers and warnings made errors, each
// with the compiler's text and what the last compile did with it. Unticking a row drops it; a
// number typed in can be hidden or made an error, and one the compiler does not know is refused
// with the reason. OK hands back the ticked rows; Cancel leaves the project as it was.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/MessageSettings.h"
#include "rtl/CheckLst.h"
#include "rtl/Edit.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

class TMessageFile;

class TMessagesForm : public TForm {
public:
  // Built hidden from MessagesForm.layout with a row for each of Settings' numbers, ticked.
  // File gives the texts and says which numbers are good (null: none can be added, Why says
  // why); Hidden is how many of each number the last compile hid, Seen how many lines of each
  // number it printed.
  TMessagesForm(TComponent* AOwner, const TMessageSettings& Settings, std::shared_ptr<const TMessageFile> File,
                std::string Why, std::map<int, int> Hidden, std::map<int, int> Seen);

  TLabel* ListLabel = nullptr;
  TCheckListBox* MessagesList = nullptr;
  TLabel* NumberLabel = nullptr;
  TEdit* NumberEdit = nullptr;
  TButton* HideButton = nullptr;
  TButton* ErrorButton = nullptr;
  TLabel* StatusLabel = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;

  // The ticked rows as settings.
  TMessageSettings Result() const;

  void HideButtonClick(TObject* Sender);
  void ErrorButtonClick(TObject* Sender);

  bool BindField(const std::string& FieldName, TComponent* Component) override;
  TNotifyEvent FindMethod(const std::string& MethodName) override;

private:
  struct TRow {
    int Number;
    bool Error;  // made an error; else hidden
  };
  void ListClickCheck(TObject* Sender);
  void AddRow(int Number, bool Error, bool Checked);
  std::string RowText(const TRow& Row) const;
  // Adds the typed number as a row of that kind, or says in StatusLabel why it cannot.
  void AddTyped(bool Error);
  // Rewrites the texts: a number both hidden and made an error says that the error wins.
  void RefreshTexts();

  std::shared_ptr<const TMessageFile> FFile;
  std::string FWhy;
  std::map<int, int> FHidden;
  std::map<int, int> FSeen;
  std::vector<TRow> FRows;  // in the list's order
};
