/*
 * Edits a project's hidden message numbers and the messages made errors as ticked rows of one
 * check list. The layout is read first, since the control pointers are null until then, and the
 * rows are filled from the settings after it. FRows[I] describes list item I; rows are appended
 * and never removed, so the index stays good. Whether a row counts is stored only as its tick in
 * the list, which RowText and Result read back, so a new row or a changed tick is followed by
 * RefreshTexts.
 */
#include "host/MessagesForm.h"

#include <string_view>
#include <utility>

#include "host/MessageFile.h"
#include "host/WarningTable.h"
#include "rtl/Layout.h"

#include "MessagesFormLayout.h"  // generated from the layout

namespace {

// A number without an entry counts as 0; find leaves the map as it is, where operator[] would
// insert.
int CountOf(const std::map<int, int>& Counts, int Number) {
  const auto It = Counts.find(Number);
  return It == Counts.end() ? 0 : It->second;
}

std::string Times(int N, const char* What) { return std::to_string(N) + " " + What; }

}  // namespace

TMessagesForm::TMessagesForm(TComponent* AOwner, const TMessageSettings& Settings,
                             std::shared_ptr<const TMessageFile> File, std::string Why, std::map<int, int> Hidden,
                             std::map<int, int> Seen)
    : TForm(AOwner), FFile(std::move(File)), FWhy(std::move(Why)), FHidden(std::move(Hidden)), FSeen(std::move(Seen)) {
  ReadLayout(this, MessagesFormLayoutFile, std::string_view(MessagesFormLayout, MessagesFormLayoutSize));
  // Hidden rows go in before the error rows, so their first texts cannot take the errors into
  // account; RefreshTexts below puts that right. With 100 in both lists, its hidden row first
  // shows a count and then says that the error wins.
  for (int N : Settings.Hidden) AddRow(N, false, true);
  for (int N : Settings.Errors) AddRow(N, true, true);
  RefreshTexts();
  MessagesList->OnClickCheck = Bind(this, &TMessagesForm::ListClickCheck);
  if (!FFile) StatusLabel->SetCaption("No number can be added: " + FWhy);
}

// Appends to FRows and to the list together, which keeps their indexes equal. The tick is set
// after the text is made, so a caller that adds an error row must refresh the texts afterwards.
void TMessagesForm::AddRow(int Number, bool Error, bool Checked) {
  FRows.push_back(TRow{Number, Error});
  const int Index = MessagesList->Items().Add(RowText(FRows.back()));
  MessagesList->SetChecked(Index, Checked);
}

std::string TMessagesForm::RowText(const TRow& Row) const {
  std::string Text = std::to_string(Row.Number);
  if (Row.Error) {
    Text += " made an error, " + Times(CountOf(FSeen, Row.Number), "last compile");
  } else {
    bool AlsoError = false;
    // Runs to the list's count, not to FRows.size(): during AddRow the new row is in FRows but not
    // yet in the list, and asking for its tick would go past the last item.
    for (int I = 0; I < MessagesList->Items().Count(); ++I)
      if (FRows[static_cast<std::size_t>(I)].Error && FRows[static_cast<std::size_t>(I)].Number == Row.Number &&
          MessagesList->Checked(I))
        AlsoError = true;
    // The compiler never hides an error, so being made one wins.
    Text +=
        AlsoError ? " hidden, but the error wins" : " hidden, " + Times(CountOf(FHidden, Row.Number), "last compile");
  }
  const TMessageEntry* Entry = FFile ? FFile->Find(Row.Number) : nullptr;
  Text += ": " + (Entry ? Entry->Text : std::string("(the compiler's text is not at hand)"));
  return Text;
}

// Takes the ticks and the selection before Assign replaces the items, and puts them back after.
// The texts are also built before Assign, because RowText reads the ticks from the list.
void TMessagesForm::RefreshTexts() {
  const int Selected = MessagesList->ItemIndex();
  std::vector<bool> Checks;
  for (int I = 0; I < MessagesList->Items().Count(); ++I) Checks.push_back(MessagesList->Checked(I));
  std::vector<std::string> Texts;
  for (const TRow& Row : FRows) Texts.push_back(RowText(Row));
  MessagesList->Items().Assign(Texts);
  for (std::size_t I = 0; I < Checks.size(); ++I) MessagesList->SetChecked(static_cast<int>(I), Checks[I]);
  MessagesList->SetItemIndex(Selected);
}

// The first test that fails gives the reason, and the order matters: the number is parsed before
// it is looked up, and FFile is known to be set before the last branch uses it. "0" parses but is
// refused, as a number must be positive. A refusal leaves the typed text in place.
void TMessagesForm::AddTyped(bool Error) {
  const std::string Typed = NumberEdit->Text();
  int Number = 0;
  std::string Refusal;
  if (Typed.empty()) {
    Refusal = "Type a message number first";
  } else if (!TryStrToInt(Typed, Number) || Number <= 0) {
    Refusal = "\"" + Typed + "\" is not a message number";
  } else if (!FFile) {
    Refusal = "Cannot check message " + Typed + ": " + FWhy;
  } else if (WarningOfMessage(Number) >= 0) {
    Refusal = "message " + Typed + " is one of the six warnings: switch it in Project > Warnings...";
  } else if (IsNoiseMessage(Number)) {
    Refusal = "message " + Typed + " is about the compiler's own files and is never shown";
  } else {
    Refusal = Error ? FFile->RefusalToMakeError(Number) : FFile->RefusalToHide(Number);
  }
  if (!Refusal.empty()) {
    StatusLabel->SetCaption("Refused: " + Refusal + ".");
    return;
  }
  // A row matches only when both number and kind agree, so typing a number again ticks its old
  // row, while hiding 100 and also making it an error gives two rows.
  int Index = -1;
  for (std::size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].Number == Number && FRows[I].Error == Error) Index = static_cast<int>(I);
  if (Index < 0) {
    AddRow(Number, Error, true);
    Index = MessagesList->Items().Count() - 1;
  } else {
    MessagesList->SetChecked(Index, true);
  }
  MessagesList->SetItemIndex(Index);
  // Needed even when no row was added: ticking an error row changes what the hidden row of the
  // same number says.
  RefreshTexts();
  NumberEdit->SetText({});
  StatusLabel->SetCaption(Typed + (Error ? " is made an error" : " is hidden") + " once you press OK.");
}

// Unticking a number's error row changes what its hidden row says.
void TMessagesForm::ListClickCheck(TObject*) { RefreshTexts(); }

void TMessagesForm::HideButtonClick(TObject*) { AddTyped(false); }
void TMessagesForm::ErrorButtonClick(TObject*) { AddTyped(true); }

// Unticked rows are left out. A number ticked in both kinds goes into both lists.
TMessageSettings TMessagesForm::Result() const {
  TMessageSettings S;
  for (std::size_t I = 0; I < FRows.size(); ++I)
    if (MessagesList->Checked(static_cast<int>(I)))
      TMessageSettings::Include(FRows[I].Error ? S.Errors : S.Hidden, FRows[I].Number, true);
  return S;
}

bool TMessagesForm::BindField(const std::string& FieldName, TComponent* Component) {
  // The chain stops at the first call that returns true; other names go on to TForm. A control
  // added to the layout and the class needs its own link here.
  return BindLayoutField(FieldName, "ListLabel", ListLabel, Component) ||
         BindLayoutField(FieldName, "MessagesList", MessagesList, Component) ||
         BindLayoutField(FieldName, "NumberLabel", NumberLabel, Component) ||
         BindLayoutField(FieldName, "NumberEdit", NumberEdit, Component) ||
         BindLayoutField(FieldName, "HideButton", HideButton, Component) ||
         BindLayoutField(FieldName, "ErrorButton", ErrorButton, Component) ||
         BindLayoutField(FieldName, "StatusLabel", StatusLabel, Component) ||
         BindLayoutField(FieldName, "OKButton", OKButton, Component) ||
         BindLayoutField(FieldName, "CancelButton", CancelButton, Component) || TForm::BindField(FieldName, Component);
}

TNotifyEvent TMessagesForm::FindMethod(const std::string& MethodName) {
  if (SameText(MethodName, "HideButtonClick")) return Bind(this, &TMessagesForm::HideButtonClick);
  if (SameText(MethodName, "ErrorButtonClick")) return Bind(this, &TMessagesForm::ErrorButtonClick);
  return TForm::FindMethod(MethodName);
}
